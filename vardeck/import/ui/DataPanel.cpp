#include "DataPanel.h"

#include "ButtonPictures.h"
#include "PictureButton.h"
#include "Registry.h"
#include "Twips.h"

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
    edit->setGeometry(px(left), px(960), std::max(px(width), edit->sizeHint().width()), px(300));
    return edit;
}

} // namespace

DataPanel::DataPanel(Registry& registry, QWidget* parent) : QWidget(parent), m_registry(registry)
{
    setObjectName(u"Picture1"_s);
    setGeometry(geometryOnWindow());
    setMouseTracking(true);

    m_combDataSource = new QComboBox(this);
    m_combDataSource->setObjectName(u"combDataSource"_s);
    m_combDataSource->setEditable(true);
    m_combDataSource->addItems(dataSourceItems());
    m_combDataSource->move(px(720), px(960));
    m_combDataSource->setFixedWidth(px(2295));

    using G = ButtonPictures::Glyph;
    m_image1001 = new PictureButton(u"设置数据源"_s, G::Save, QSize(px(1530), px(570)), this);
    m_image1001->setObjectName(u"Image1001"_s);
    m_image1001->move(px(3120), px(840));
    m_image1001->setStates(false, true, false);

    auto* from = new QLabel(u"从"_s, this);
    from->move(px(5640), px(1080));
    m_startDate = makeDateEdit(u"startDate"_s, 6000, 1455, this);
    auto* to = new QLabel(u"到"_s, this);
    to->move(px(7560), px(1080));
    m_endDate = makeDateEdit(u"endDate"_s, 7920, 1335, this);

    m_image1002 = new PictureButton(u"更新数据"_s, G::Refresh, QSize(px(1530), px(570)), this);
    m_image1002->setObjectName(u"Image1002"_s);
    m_image1002->move(px(9360), px(840));
    m_image1002->setStates(false, true, false);

    m_image1000 = new PictureButton(QString(), G::Close, QSize(px(360), px(435)), this);
    m_image1000->setObjectName(u"Image1000"_s);
    m_image1000->setAccessibleName(u"关闭"_s);
    m_image1000->move(px(11470), 0);

    connect(m_image1000, &PictureButton::hovered, this,
            [this] { m_image1000->setState(ButtonPictures::State::Hover); });
    connect(m_image1000, &PictureButton::clicked, this, &DataPanel::closePanel);
    connect(m_image1001, &PictureButton::clicked, this, &DataPanel::saveDataSource);
    connect(m_image1002, &PictureButton::clicked, this, &DataPanel::updateRequested);
    auto edited = [this] { emit periodEdited(m_startDate->date(), m_endDate->date()); };
    connect(m_startDate, &QDateEdit::userDateChanged, this, edited);
    connect(m_endDate, &QDateEdit::userDateChanged, this, edited);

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
    for (PictureButton* b : {m_image1000, m_image1001, m_image1002}) {
        if (b->objectName() == name)
            return b;
    }
    return nullptr;
}

void DataPanel::openPanel()
{
    m_combDataSource->setCurrentIndex(0);
    m_combDataSource->setEditText(m_combDataSource->itemText(0));
    setEnabled(true);
    show();
    raise();
}

void DataPanel::saveDataSource()
{
    const QString name = m_combDataSource->currentText().trimmed();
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
    const QSignalBlocker blockStart(m_startDate);
    const QSignalBlocker blockEnd(m_endDate);
    m_startDate->setDate(start);
    m_endDate->setDate(end);
}

void DataPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, ButtonPictures::background(size(), u"获取开票软件数据"_s));
}

void DataPanel::mouseMoveEvent(QMouseEvent* event)
{
    // Off the close button, it shows its normal picture again.
    m_image1000->setState(ButtonPictures::State::Normal);
    QWidget::mouseMoveEvent(event);
}
