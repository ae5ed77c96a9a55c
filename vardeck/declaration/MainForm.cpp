#include "declaration/MainForm.h"

#include "platform/Clock.h"
#include "platform/PlainText.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"

using namespace Qt::Literals::StringLiterals;

MainForm::MainForm(qint64 dealerId, DBClass& business, EDBClass& dealers, UserPrompt& prompt,
                   const Clock& clock)
    : m_dealerId(dealerId), m_business(business), m_dealers(dealers), m_prompt(prompt), m_clock(clock),
      m_check(m_model, prompt), m_binding(m_model, m_common)
{
    m_model.setInitialTexts();
}

MainForm::~MainForm() = default;

void MainForm::Open()
{
    m_model.fillLists();
    const QDate today = m_clock.today();
    m_model.setInvoiceDate(today);
    m_records.reloadLists();
    LoadDealer();
    m_model.setPeriod(today.addDays(-15), today.addDays(1));
    m_model.setCanPrintFront(false);
    m_model.setPrintChoicesShown(false);
    m_model.setUnedited();
}

bool MainForm::LoadDealer()
{
    std::optional<RecordSet> rs =
        m_dealers.SelectRec(u"Select * From Enterprise where ID ="_s + QString::number(m_dealerId));
    if (!rs || rs->atEnd())
        return false;
    QHash<QString, QString> row;
    for (int i = 0; i < rs->fieldCount(); ++i)
        row.insert(rs->fieldName(i), rs->text(rs->fieldName(i)));
    m_model.setDealer(row);
    return true;
}

bool MainForm::CheckInput()
{
    return m_check.CheckInput();
}

bool MainForm::CheckVin()
{
    return m_check.CheckVin(PlainText::trimBlanks(m_model.text(u"cjhm"_s)), u"cjhm"_s);
}

QString MainForm::BuildEncodeFromForm() const
{
    return m_binding.BuildEncodeFromForm();
}

void MainForm::FillFormFromXML(const QString& xmlDoc)
{
    m_binding.FillFormFromXML(xmlDoc);
}

void MainForm::ClearForm()
{
    m_model.clearForm(m_clock.today());
}

void MainForm::ClearDeclarationFields()
{
    m_model.clearDeclarationFields();
}
