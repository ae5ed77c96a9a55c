/*
 * Builds the main window's panel for choosing the invoice software's data source, saving it to the
 * registry, showing and editing the date window, and asking for an update. The panel stays hidden
 * and disabled until openPanel. Positions are given in twips and turned into pixels by px. The
 * panel acts only through signals: saveDataSource reports the value read back from the registry,
 * the update button is passed on as updateRequested, and setPeriod fills the pickers without
 * raising periodEdited.
 */
#include "import/ui/DataPanel.h"

#include "pictures/ButtonPictures.h"
#include "pictures/PictureButton.h"
#include "pictures/Twips.h"
#include "settings/Registry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPainter>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using Twips::px;

QDateEdit* makeDateEdit(const QString& name, int left, int width, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    edit->setCalendarPopup(true);
    // Both pickers sit on the data source box's row; the width never drops below the size hint, so
    // the yyyy-MM-dd date is not cut off.
    edit->setGeometry(px(left), px(960), std::max(px(width), edit->sizeHint().width()), px(300));
    return edit;
}

} // namespace

DataPanel::DataPanel(Registry& registry, QWidget* parent) : QWidget(parent), m_registry(registry)
{
    setObjectName(u"Picture1"_s);
    setGeometry(geometryOnWindow());
    // Mouse tracking delivers moves without a pressed button, which mouseMoveEvent needs to reset
    // the close button's picture.
    setMouseTracking(true);

    m_dataSourceBox = new QComboBox(this);
    m_dataSourceBox->setObjectName(u"combDataSource"_s);
    m_dataSourceBox->setEditable(true);
    m_dataSourceBox->addItems(dataSourceItems());
    m_dataSourceBox->move(px(720), px(960));
    m_dataSourceBox->setFixedWidth(px(2295));

    using G = ButtonPictures::Glyph;
    m_saveButton = new PictureButton(u"设置数据源"_s, G::Save, QSize(px(1530), px(570)), this);
    m_saveButton->setObjectName(u"Image1001"_s);
    m_saveButton->move(px(3120), px(840));
    m_saveButton->setStates(false, true, false);

    auto* from = new QLabel(u"从"_s, this);
    from->move(px(5640), px(1080));
    m_startDate = makeDateEdit(u"startDate"_s, 6000, 1455, this);
    auto* to = new QLabel(u"到"_s, this);
    to->move(px(7560), px(1080));
    m_endDate = makeDateEdit(u"endDate"_s, 7920, 1335, this);

    m_updateButton = new PictureButton(u"更新数据"_s, G::Refresh, QSize(px(1530), px(570)), this);
    m_updateButton->setObjectName(u"Image1002"_s);
    m_updateButton->move(px(9360), px(840));
    m_updateButton->setStates(false, true, false);

    m_closeButton = new PictureButton(QString(), G::Close, QSize(px(360), px(435)), this);
    m_closeButton->setObjectName(u"Image1000"_s);
    m_closeButton->setAccessibleName(u"关闭"_s);
    m_closeButton->move(px(11470), 0);

    // Hovering sets the close button's hover picture; moving over the panel itself sets it back.
    connect(m_closeButton, &PictureButton::hovered, this,
            [this] { m_closeButton->setState(ButtonPictures::State::Hover); });
    connect(m_closeButton, &PictureButton::clicked, this, &DataPanel::closePanel);
    connect(m_saveButton, &PictureButton::clicked, this, &DataPanel::saveDataSource);
    connect(m_updateButton, &PictureButton::clicked, this, &DataPanel::updateRequested);
    // Either picker reports the whole pair, so a listener always gets start and end together;
    // setPeriod blocks these signals, so only the clerk's edits reach periodEdited.
    auto edited = [this] { emit periodEdited(m_startDate->date(), m_endDate->date()); };
    connect(m_startDate, &QDateEdit::userDateChanged, this, edited);
    connect(m_endDate, &QDateEdit::userDateChanged, this, edited);

    // The panel stays out of sight and takes no input until openPanel.
    setEnabled(false);
    hide();
}

QStringList DataPanel::dataSourceItems()
{
    return {u"jdcxs_invoice21"_s, u"jdcxs_invoice10"_s};
}

QRect DataPanel::geometryOnWindow()
{
    return QRect(0, px(6360), px(18000), px(2730));
}

PictureButton* DataPanel::button(const QString& name) const
{
    // Looks only among the three picture buttons, by object name; any other name gives nullptr.
    for (PictureButton* b : {m_closeButton, m_saveButton, m_updateButton}) {
        if (b->objectName() == name)
            return b;
    }
    return nullptr;
}

void DataPanel::openPanel()
{
    m_dataSourceBox->setCurrentIndex(0);
    // The box is editable, so the edit text is reset as well, dropping anything typed at the last
    // opening.
    m_dataSourceBox->setEditText(m_dataSourceBox->itemText(0));
    setEnabled(true);
    show();
    raise();
}

void DataPanel::saveDataSource()
{
    const QString name = m_dataSourceBox->currentText().trimmed();
    // The trimmed text is written under LocalMachine, and the value read back is what gets
    // emitted, so listeners see what the registry holds rather than the typed text.
    m_registry.SetRegString(Registry::Hive::LocalMachine, Registry::settingsKey(),
                            Registry::dataSourceValue(), name);
    emit dataSourceSaved(m_registry.GetRegString(Registry::Hive::LocalMachine, Registry::settingsKey(),
                                                 Registry::dataSourceValue()));
}

void DataPanel::closePanel()
{
    setEnabled(false);
    hide();
}

void DataPanel::setPeriod(const QDate& start, const QDate& end)
{
    // The blockers lift when they go out of scope, after both dates are set.
    const QSignalBlocker blockStart(m_startDate);
    const QSignalBlocker blockEnd(m_endDate);
    m_startDate->setDate(start);
    m_endDate->setDate(end);
}

void DataPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background is drawn on every paint at the panel's current size, with the panel's
    // caption.
    p.drawPixmap(0, 0, ButtonPictures::background(size(), u"获取开票软件数据"_s));
}

void DataPanel::mouseMoveEvent(QMouseEvent* event)
{
    // Off the close button, it shows its normal picture again.
    m_closeButton->setState(ButtonPictures::State::Normal);
    QWidget::mouseMoveEvent(event);
}
