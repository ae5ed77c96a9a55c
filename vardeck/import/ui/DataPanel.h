#pragma once

#include <QDate>
#include <QWidget>

class PictureButton;
class QComboBox;
class QDateEdit;
class Registry;

// Picture1, the main window's data panel: the name of the invoice software's
// data source, saved as the "dataSource" setting, the date window of the
// import and the button that runs the import at once. Hidden and disabled
// until opened; showing or hiding it starts or stops nothing.
class DataPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DataPanel(Registry& registry, QWidget* parent = nullptr);

    QComboBox* dataSourceBox() const { return m_combDataSource; }
    QDateEdit* startDateEdit() const { return m_startDate; }
    QDateEdit* endDateEdit() const { return m_endDate; }
    PictureButton* button(const QString& name) const;

    static QStringList dataSourceItems();
    // Where the panel sits on the main window, in pixels.
    static QRect geometryOnWindow();

public slots:
    // The toolbar's 获取: the first list entry, then the panel shown.
    void openPanel();
    // Image1001: the trimmed name into the setting, read back as CurDataSource.
    void saveDataSource();
    // Image1000.
    void closePanel();
    // Shows the import's date window in the two pickers.
    void setPeriod(const QDate& start, const QDate& end);

signals:
    // The setting as read back after a save: the new CurDataSource.
    void dataSourceSaved(const QString& curDataSource);
    // Image1002: run the update action.
    void updateRequested();
    // The clerk changed a picker.
    void periodEdited(const QDate& start, const QDate& end);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Registry& m_registry;
    QComboBox* m_combDataSource;
    QDateEdit* m_startDate;
    QDateEdit* m_endDate;
    PictureButton* m_image1000;
    PictureButton* m_image1001;
    PictureButton* m_image1002;
};
