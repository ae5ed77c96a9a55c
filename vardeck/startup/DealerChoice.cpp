#include "startup/DealerChoice.h"

#include "platform/UserPrompt.h"
#include "settings/Registry.h"
#include "store/EDBClass.h"

using namespace Qt::Literals::StringLiterals;

DealerChoice::DealerChoice(EDBClass& dealers, Registry& registry, UserPrompt& prompt)
    : m_dealers(dealers), m_registry(registry), m_prompt(prompt)
{
}

QList<DealerChoice::Item> DealerChoice::loadDealerList()
{
    QList<Item> items;
    // In the order they were added: a server keeps no order of its own.
    std::optional<RecordSet> rs = m_dealers.SelectRec(u"Select * From Enterprise order by ID"_s);
    if (!rs)
        return items;
    for (; !rs->atEnd(); rs->moveNext())
        items.append({rs->text(u"name"_s), rs->value(u"id"_s).toLongLong()});
    return items;
}

DealerChoice::Next DealerChoice::choose(const std::optional<Item>& selected, CurrentDealer& chosen)
{
    // A server that cannot be reached, or an address that names none, is no
    // empty or damaged store: its message says so.
    if (!selected) {
        if ((m_dealers.connectionMayComeBack() || !m_dealers.location().error().isEmpty()) &&
            !m_dealers.isConnected())
            m_prompt.error(m_dealers.connectionError());
        else
            m_prompt.warning(u"当前没有企业，请先初始化您的企业信息！"_s);
        return Next::Stay;
    }
    std::optional<RecordSet> rs =
        m_dealers.SelectRec(u"Select * From Enterprise Where id = "_s + QString::number(selected->id));
    if (!rs && m_dealers.connectionMayComeBack()) {
        m_prompt.error(m_dealers.GetErrInfo());
        return Next::Stay;
    }
    if (!rs || rs->atEnd()) {
        m_prompt.warning(EDBClass::brokenDealerText());
        return Next::Stay;
    }
    chosen.id = rs->value(u"id"_s).toLongLong();
    chosen.name = selected->name;
    return m_registry.ShouldShowNotice() ? Next::Notice : Next::MainWindow;
}

QString DealerChoice::mainCaption(const CurrentDealer& dealer, bool fromChoice)
{
    return fromChoice ? dealer.name + u'-' + baseCaption() : baseCaption();
}
