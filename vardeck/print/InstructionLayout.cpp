#include "print/InstructionLayout.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

ReportItem text(const QString& s, int left, int top, int width, int height, double pointSize)
{
    ReportItem item;
    item.kind = ReportItem::Kind::FixedText;
    item.text = s;
    item.rect = QRect(left, top, width, height);
    item.pointSize = pointSize;
    return item;
}

ReportItem line(int left, int top, int right, int bottom)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    item.rect = QRect(left, top, right - left, bottom - top);
    return item;
}

} // namespace

QString InstructionLayout::instructionText()
{
    const QStringList items = {
        u"1、本表由车辆购置税纳税人或其代理申报人在办理纳税申报时填写。"_s,
        u"2、“纳税人名称”栏，填写车主名称。"_s,
        u"3、“纳税人证件名称”栏，单位车辆填写《组织机构代码证书》；个人车辆填写《居民身份证》或其他身份证明名称。"_s,
        u"4、“证件号码”栏，填写《组织机构代码证书》、《居民身份证》或其他身份证明的号码。"_s,
        u"5、“车辆类型”栏，在表中所列项目中划√。"_s,
        u"6、“生产企业名称”栏，国产车辆填写国内生产企业名称；进口车辆填写国外生产企业名称。"_s,
        u"7、“厂牌型号”、“发动机号码”、“车辆识别代号（车架号码）”栏，分别按照车辆整车出厂合格证或海关进口车辆证明书上注明的内容填写。"_s,
        u"8、“购置日期”栏，填写《机动车销售统一发票》或有效凭证上注明的日期。"_s,
        u"9、“机动车销售统一发票（或有效凭证）价格”栏，填写《机动车销售统一发票》或有效凭证上注明的价费合计金额。"_s,
        u"10、“免（减）税条件”栏，按下列项目选择相应字母填写：A、外国驻华使馆、领事馆和国际组织驻华机构及其外"
        u"交人员自用的车辆；"
        u"B、中国人民解放军和中国人民武装警察部队列入军队武器装备订货计划的车辆；C、设有固定装置的非运输车辆"
        u"；"
        u"D、回国服务的在外留学人员购买的国产小汽车；E、来华定居专家购买的自用小汽车；F、其他免税、减税车辆。"_s,
        u"11、进口自用车辆按下列规定填写：（1）“关税完税价格”、“关税”栏，分别填写海关核定的关税完税价格和关税"
        u"税额；"
        u"（2）“消费税”栏，填写海关代征的消费税税额。"_s,
        u"12、“申报计税价格”栏，按下列规定填写：（1）境内购置的车辆，填写《机动车销售统一发票》或有效凭证上注"
        u"明的价费合计金额"
        u"换算为不含增值税的价格；（2）进口自用的车辆，填写关税完税价格加关税加消费税的合计金额；（3）自产、"
        u"受赠、获奖或者以其他"
        u"方式取得并自用的车辆，填写《机动车销售统一发票》或有效凭证上注明的不含增值税的价格。"_s,
        u"13、“计税价格”栏，在主管税务机关的指导下按下列规定填写：（1）填写国家税务总局核定的最低计税价格；（"
        u"2）底盘（车架）"
        u"发生更换的车辆，填写同类型新车最低计税价格的70%"
        u"；（3）免税条件消失的车辆，使用年限未满10年的，按同类型新车最低计税价格"
        u"每满1年扣减10%填写，使用未满1年的，按同类型新车最低计税价格填写，使用年限10年（含）以上的，填写0。"_s,
        u"14、“应纳税额”栏，计算公式为：应纳税额＝申报计税价格×税率，或应纳税额＝计税价格×税率。"_s,
        u"15、本表一式二份（一车一表），一份由纳税人留存，一份由主管税务机关留存。"_s,
    };
    QString block;
    for (const QString& item : items)
        block += item + u"\r\n"_s;
    return block;
}

QString InstructionLayout::rubbingCaption()
{
    return u"车架（底盘）号码"_s + QString(3, u' ') + u"拓"_s + QString(5, u' ') + u"印"_s +
           QString(5, u' ') + u"片"_s;
}

ReportPage InstructionLayout::page()
{
    ReportPage p(u"VardeckV2.0-填表说明"_s, 10774, 16441, 500);
    ReportItem title = text(u"《车辆购置税纳税申报表》填表说明"_s, 2200, 567, 6237, 570, 18);
    title.bold = true;
    p.add(title);
    ReportItem body = text(instructionText(), 367, 1701, 9840, 12472, 12.75);
    body.wrap = true;
    // As close as the text allows while it ends above the rubbing box.
    body.linePitch = 1.25;
    p.add(body);
    ReportItem caption = text(rubbingCaption(), 730, 13133, 2265, 570, 12.75);
    caption.wrap = true;
    p.add(caption);
    // Where the front has its page number, so that both sides agree.
    p.add(text(u"第 2 页"_s, 9270, 15555, 735, 255, 9));

    // The rubbing box: the caption in the left cell, the rubbing in the right.
    p.add(line(567, 13039, 10205, 13039));
    p.add(line(567, 13933, 10197, 13933));
    for (int left : {567, 3402, 10205})
        p.add(line(left, 13039, left, 13954));
    return p;
}
