#include "cli/DeclarationSession.h"

#include "cli/CliContext.h"
#include "declaration/DeclarationTextFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

DeclarationSession::DeclarationSession(CliContext& context, qint64 dealerId)
    : m_business(context.businessStore()), m_dealers(context.dealerStore(), nullptr, &m_business),
      m_form(dealerId, m_business, m_dealers, context.prompt(), m_clock)
{
}

std::unique_ptr<DeclarationSession> DeclarationSession::open(CliContext& context, const QString& dealerArg,
                                                             int* status)
{
    const std::optional<qint64> id = CliContext::parseId(dealerArg);
    if (!id) {
        *status = context.wrongUsage();
        return nullptr;
    }
    std::unique_ptr<DeclarationSession> session(new DeclarationSession(context, *id));
    // A data folder that cannot be opened is named with its cause.
    for (RecordStore* store :
         {static_cast<RecordStore*>(&session->m_business), static_cast<RecordStore*>(&session->m_dealers)}) {
        if (!store->isConnected()) {
            *status = context.refuse(store->connectionError());
            return nullptr;
        }
    }
    session->m_form.Open();
    // The window of a dealer that does not exist cannot be opened: start-up
    // refuses it with this message.
    std::optional<RecordSet> rs =
        session->m_dealers.SelectRec(u"Select * From Enterprise Where id = "_s + QString::number(*id));
    if (!rs || rs->atEnd()) {
        *status = context.refuse(EDBClass::brokenDealerText());
        return nullptr;
    }
    return session;
}

std::unique_ptr<DeclarationSession> DeclarationSession::fromArguments(CliContext& context,
                                                                      const QStringList& args, int* status)
{
    if (args.size() != 3 || args.at(0) != u"--enterprise"_s) {
        *status = context.wrongUsage();
        return nullptr;
    }
    std::unique_ptr<DeclarationSession> session = open(context, args.at(1), status);
    if (!session || !session->applyFile(context, args.at(2), status))
        return nullptr;
    return session;
}

bool DeclarationSession::applyFile(CliContext& context, const QString& path, int* status)
{
    if (const QString refusal = RegularFile::refusal(path); !refusal.isEmpty()) {
        *status = context.refuse(refusal);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *status = context.refuse(RegularFile::unreadableText(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString content = utf8(bytes);
    if (utf8.hasError()) {
        *status = context.refuse(u"文件 "_s + path + u" 不是UTF-8文字，没有读取！"_s);
        return false;
    }
    QString error;
    if (!DeclarationTextFile::apply(content, m_form.model(), &error)) {
        context.err() << error << '\n';
        *status = context.wrongUsage();
        return false;
    }
    return true;
}
