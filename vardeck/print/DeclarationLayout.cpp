#include "print/DeclarationLayout.h"

#include "print/CjkFonts.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

QString fullWidthSpaces(int n)
{
    return QString(n, QChar(0x3000));
}

QString spaces(int n)
{
    return QString(n, QChar(u' '));
}

ReportItem text(const QString& s, int left, int top, int width, int height,
                Qt::Alignment alignment = Qt::AlignLeft)
{
    ReportItem item;
    item.kind = ReportItem::Kind::FixedText;
    item.text = s;
    item.rect = QRect(left, top, width, height);
    item.alignment = alignment;
    return item;
}

ReportItem wrapped(ReportItem item)
{
    item.wrap = true;
    return item;
}

ReportItem label(const QString& name, int left, int top, int width, int height, bool printed = true)
{
    ReportItem item;
    item.kind = ReportItem::Kind::DataLabel;
    item.name = name;
    item.rect = QRect(left, top, width, height);
    item.printed = printed;
    return item;
}

ReportItem hLine(int top, int left, int right)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    item.rect = QRect(left, top, right - left, 0);
    return item;
}

ReportItem vLine(int left, int top, int bottom)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    item.rect = QRect(left, top, 0, bottom - top);
    return item;
}

} // namespace

QString DeclarationLayout::declarationText()
{
    return fullWidthSpaces(2) +
           u"此纳税申报表是根据《中华人民共和国车辆购置税暂行条例》的规定填报的，我相信它是真实的、可靠的、完整的。"_s +
           fullWidthSpaces(9) + spaces(51) + u"声明人签字："_s + u"\r\n"_s;
}

QString DeclarationLayout::authorisationLine1()
{
    return fullWidthSpaces(2) + u"代理一切税务事宜，现授权（"_s + fullWidthSpaces(3) + spaces(3) +
           fullWidthSpaces(3) + u"），"_s;
}

QString DeclarationLayout::authorisationLine2()
{
    return u"地址（"_s + spaces(5) + fullWidthSpaces(3) + spaces(17) + fullWidthSpaces(6) + spaces(2) +
           u"）"_s;
}

ReportPage DeclarationLayout::page()
{
    ReportPage p(u"VardeckV2.0-打印申报表"_s, 10575, 16257, 500);
    const Qt::Alignment centre = Qt::AlignHCenter;
    const Qt::Alignment right = Qt::AlignRight;

    // Data labels: one per field of the declaration, named like the field.
    p.add(label(u"zclxdm"_s, 8145, 1185, 1965, 255));
    p.add(label(u"hydm"_s, 4620, 1200, 1830, 255));
    p.add(label(u"ghdw"_s, 1575, 1485, 6330, 255));
    p.add(label(u"nsrzjzlmc"_s, 1530, 1815, 3390, 225));
    p.add(label(u"sfzhm"_s, 6510, 1815, 3540, 225));
    p.add(label(u"nsrdh"_s, 1545, 2145, 1515, 225));
    p.add(label(u"nsryb"_s, 4415, 2145, 835, 225));
    p.add(label(u"nsrdz"_s, 6133, 2145, 4142, 225));
    ReportItem carType = label(u"cmbCarType"_s, 1950, 2820, 1305, 225);
    carType.italic = true;
    carType.alignment = right;
    p.add(carType);
    // The whole cell: at its limit the name takes four lines of 6 pt.
    p.add(wrapped(label(u"scqymc"_s, 1800, 3120, 3060, 560)));
    p.add(label(u"jshj"_s, 7095, 3285, 3105, 225));
    p.add(label(u"cpxh"_s, 1920, 3750, 2880, 195));
    p.add(label(u"fdjhm"_s, 1920, 4125, 2880, 240));
    p.add(label(u"cjhm"_s, 1920, 4605, 2880, 195));
    p.add(label(u"kprq"_s, 1920, 4980, 2880, 240));
    p.add(wrapped(label(u"zypz"_s, 4320, 10815, 3135, 795)));
    // Filled like the others, never printed: the symbol carries them.
    const QStringList hidden = {u"xcrs"_s, u"sbslswjgDm"_s, u"nsrsbh"_s, u"dz"_s, u"zgswjgDm"_s,
                                u"dh"_s,   u"khyh"_s,       u"zh"_s,     u"dw"_s, u"zzssl"_s,
                                u"fphm"_s, u"fpdm"_s,       u"fkfs"_s};
    for (qsizetype i = 0; i < hidden.size(); ++i)
        p.add(label(hidden[i], 165, 9000 + int(i) * 225, 1995, 225, false));

    // Fixed texts, in reading order.
    ReportItem version = text(u"V2.0"_s, 9525, 285, 765, 225, centre);
    version.pointSize = 12;
    version.bold = true;
    p.add(version);
    ReportItem title = text(u"车 辆 购 置 税 纳 税 申 报 表"_s, 2670, 630, 4965, 330);
    title.family = CjkFonts::heiFamily();
    title.pointSize = 15.75;
    title.bold = true;
    p.add(title);
    p.add(text(u"行业代码："_s, 3450, 1200, 1185, 255));
    p.add(text(u"注册类型代码："_s, 6555, 1185, 1530, 255));
    p.add(text(u"纳税人名称："_s, 225, 1470, 1335, 255));
    p.add(text(u"金额单位：元"_s, 8760, 1485, 1485, 255));
    p.add(text(u"纳税人证件名称"_s, 240, 1815, 1170, 225));
    p.add(text(u"证件号码"_s, 5160, 1815, 1170, 225));
    p.add(text(u"联系电话"_s, 420, 2145, 1035, 225));
    p.add(text(u"邮政编码"_s, 3280, 2145, 950, 225));
    p.add(text(u"地址"_s, 5433, 2145, 510, 225));
    p.add(text(u"车 辆 基 本 情 况"_s, 4275, 2460, 1860, 240));
    p.add(text(u"车辆类别"_s, 405, 2815, 960, 240));
    p.add(text(u"1.汽车、2.摩托车、3.电车、4.挂车、5.农用运输车"_s, 3435, 2820, 5535, 240, centre));
    p.add(text(u"生产企业名称"_s, 315, 3320, 1320, 240));
    p.add(text(u"机动车销售发票\r\n（或有效凭证）价格\r\n"_s, 4920, 3195, 1995, 495, centre));
    p.add(text(u"厂牌型号"_s, 315, 3750, 1275, 240, centre));
    p.add(text(u"关税完税价格"_s, 5085, 3735, 1590, 255, centre));
    p.add(text(u"发动机号码"_s, 390, 4095, 1200, 240));
    p.add(text(u"关"_s + fullWidthSpaces(1) + u"税"_s, 5085, 4095, 1590, 255, centre));
    p.add(wrapped(text(u"车辆识别代号（车架号码）"_s, 270, 4455, 1335, 465, centre)));
    p.add(text(u"消 费 税"_s, 5085, 4540, 1590, 255, centre));
    p.add(text(u"购置日期"_s, 330, 4990, 1185, 240, centre));
    p.add(text(u"免（减）税条件"_s, 5160, 4990, 1470, 225, centre));
    p.add(text(u"申报计税价格"_s, 225, 5355, 1500, 270, centre));
    p.add(text(u"计税价格"_s, 2085, 5355, 1200, 225, centre));
    p.add(text(u"税率"_s, 4215, 5355, 660, 225, centre));
    p.add(text(u"免税、减税额"_s, 5640, 5355, 1365, 225, centre));
    p.add(text(u"应纳税额"_s, 8265, 5355, 1425, 225, centre));
    p.add(text(u"1"_s, 765, 5700, 180, 240));
    p.add(text(u"2"_s, 2490, 5700, 180, 195));
    p.add(text(u"3"_s, 4440, 5700, 180, 195));
    p.add(text(u"4=2×3"_s, 6060, 5700, 735, 195));
    p.add(text(u"5=1×3或2×3"_s, 8400, 5700, 1485, 195));
    p.add(text(u"10%"_s, 4350, 6030, 405, 195));
    p.add(text(u"申报人声明"_s, 1530, 6720, 1395, 240, centre));
    p.add(text(u"授权声明"_s, 6255, 6705, 1305, 255, centre));
    p.add(wrapped(text(declarationText(), 360, 7260, 4155, 1365)));
    p.add(text(u"如果你已委托代理人申报，请填写以下资料："_s, 4920, 7080, 4320, 270));
    p.add(text(authorisationLine1(), 4845, 7335, 5175, 255));
    p.add(text(authorisationLine2(), 4815, 7590, 5370, 255));
    p.add(text(u"为本纳税人的代理申报人，任何与本申报表有关的往来文"_s, 4890, 7845, 5415, 255));
    p.add(text(u"件，都可寄予此人。"_s, 4905, 8115, 5445, 270));
    p.add(text(u"授权人签字："_s, 6900, 8460, 1350, 270));
    p.add(text(u"如委托代理人的，代理人应填写以下各栏"_s, 4380, 8820, 4380, 285, centre));
    p.add(wrapped(text(u"纳税人签名或盖章"_s, 720, 9345, 1125, 495, centre)));
    p.add(text(u"代理人名称"_s, 2520, 9165, 1125, 270));
    p.add(text(u"地址"_s, 2490, 9525, 1125, 270));
    p.add(text(u"经办人"_s, 2490, 9855, 1125, 270));
    p.add(text(u"电话"_s, 2460, 10140, 1125, 255));
    p.add(text(u"代理人（公章）"_s, 8655, 10035, 1530, 270));
    p.add(text(u"车辆主要配置："_s, 4260, 10515, 1620, 270, centre));
    p.add(text(u"接收人："_s, 780, 10620, 885, 240, right));
    p.add(text(u"验车人："_s, 495, 10950, 1170, 240, right));
    p.add(text(u"接收日期："_s, 480, 11265, 1185, 240, right));
    p.add(text(u"主管税务机关（章）："_s, 8175, 11220, 1890, 300));
    p.add(text(u"本表一式二份（一车一表），一份由纳税人留存；一份由主管税务机关留存。"_s, 375, 11760, 9780,
               300));
    ReportItem pageNumber = text(u"第 1 页"_s, 9270, 15555, 735, 255);
    pageNumber.pointSize = 9;
    p.add(pageNumber);

    // Ruling.
    ReportItem frame;
    frame.kind = ReportItem::Kind::Frame;
    frame.rect = QRect(150, 1770, 10245, 9885);
    p.add(frame);
    const struct
    {
        int top, left, right;
    } horizontal[] = {{2085, 165, 10395}, {2400, 165, 10395}, {2745, 165, 10395},  {3105, 150, 10380},
                      {3690, 150, 10380}, {4020, 150, 10380}, {4395, 150, 10380},  {4935, 150, 10380},
                      {5280, 150, 10380}, {5640, 150, 10380}, {5970, 150, 10380},  {6300, 150, 10380},
                      {6630, 165, 10395}, {7005, 165, 10395}, {8745, 165, 10395},  {9120, 2415, 10380},
                      {9480, 2415, 7515}, {9825, 2415, 7515}, {10110, 2385, 7485}, {10440, 165, 10395}};
    for (const auto& h : horizontal)
        p.add(hLine(h.top, h.left, h.right));
    const struct
    {
        int left, top, bottom;
    } vertical[] = {{1470, 1785, 2400},  {1770, 2745, 6645},  {2385, 8760, 10425},  {3165, 2085, 2415},
                    {3690, 5295, 6645},  {3780, 9135, 10440}, {4200, 10440, 11640}, {4300, 2085, 2415},
                    {4575, 6645, 8760},  {4905, 3105, 5280},  {4995, 1770, 2100},   {5323, 2085, 2415},
                    {5475, 5280, 6630},  {6033, 2100, 2400},  {6390, 1770, 2100},   {7005, 3105, 5280},
                    {7515, 9135, 11640}, {8100, 5280, 6630}};
    for (const auto& v : vertical)
        p.add(vLine(v.left, v.top, v.bottom));

    // The fill date: its caption (a small picture on the form) and the date.
    ReportItem fillDateCaption = text(u"填表日期："_s, 180, 1155, 1110, 255);
    fillDateCaption.name = u"imgFillDate"_s;
    fillDateCaption.kind = ReportItem::Kind::Picture;
    p.add(fillDateCaption);
    p.add(label(fillDateName(), 1575, 1185, 1845, 255));

    ReportItem requestTable;
    requestTable.kind = ReportItem::Kind::Picture;
    requestTable.name = requestTableName();
    requestTable.rect = QRect(660, 12120, 9345, 3690);
    p.add(requestTable);
    return p;
}
