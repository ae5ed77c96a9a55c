#pragma once

#include <QString>

#include <optional>

class SettingsStore;

// Whether a printer that prints both sides gets the declaration and its
// instructions on one sheet, in one job. The clerk is asked once; the
// answer is kept under the program's key as "printBothSides" ("1" yes,
// "0" no, missing: not asked yet) and can be changed in the print dialog's
// options. Without a store the answer lasts as long as this object.
class BothSidesSetting
{
public:
    explicit BothSidesSetting(SettingsStore* store = nullptr) : m_store(store) {}

    void setStore(SettingsStore* store) { m_store = store; }
    std::optional<bool> value() const;
    // False with the store's reason in errorString() when it was not kept.
    bool set(bool bothSides);
    QString errorString() const { return m_error; }
    // The message telling the clerk the answer was not kept, and why.
    QString unsavedText() const;

    static QString valueName() { return QStringLiteral("printBothSides"); }

private:
    SettingsStore* m_store;
    std::optional<bool> m_value;
    QString m_error;
};
