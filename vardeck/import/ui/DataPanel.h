#pragma once

#include <QDate>
#include <QWidget>

class PictureButton;
class QComboBox;
class QDateEdit;
class Registry;

// The main window's data panel: the name of the invoice software's
// data source, saved as the "dataSource" setting, the date window of the
// import and the button that runs the import at once. Hidden and disabled
// until opened; showing or hiding it starts or stops nothing.
class DataPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DataPanel(Registry& registry, QWidget* parent = nullptr);

    QComboBox* dataSourceBox() const { return m_dataSourceBox; }
    QDateEdit* startDateEdit() const { return m_startDate; }
    QDateEdit* endDateEdit() const { return m_endDate; }
    PictureButton* button(const QString& name) const;

    static QStringList dataSourceItems();
    // Where the panel sits on the main window, in pixels.
    static QRect geometryOnWindow();

public slots:
    // The toolbar's 获取: the first list entry, then the panel shown.
    void openPanel();
    // The save button: the trimmed name into the setting, read back as the
    // data source the imports connect to.
    void saveDataSource();
    // The close button.
    void closePanel();
    // Shows the import's date window in the two pickers.
    void setPeriod(const QDate& start, const QDate& end);

signals:
    // The setting as read back after a save: the new CurDataSource.
    void dataSourceSaved(const QString& curDataSource);
    // The update button: run the import at once.
    void updateRequested();
    // The clerk changed a picker.
    void periodEdited(const QDate& start, const QDate& end);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Registry& m_registry;
    QComboBox* m_dataSourceBox;
    QDateEdit* m_startDate;
    QDateEdit* m_endDate;
    PictureButton* m_closeButton;
    PictureButton* m_saveButton;
    PictureButton* m_updateButton;
};
