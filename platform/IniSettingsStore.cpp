#include "platform/IniSettingsStore.h"

#include "platform/RegularFile.h"
#include "platform/SafeFileWriter.h"
#include "platform/UnixOdbcDataSources.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLockTimeoutMs = 5000;

struct Value
{
    QString name;
    QString data; // type:escaped-text, as written in the file
};

struct Section
{
    QString key;
    QList<Value> values;
};

using Sections = QList<Section>;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString hiveName(SettingsStore::Hive hive)
{
    switch (hive) {
    case SettingsStore::Hive::LocalMachine:
        return u"HKEY_LOCAL_MACHINE"_s;
    case SettingsStore::Hive::CurrentUser:
        return u"HKEY_CURRENT_USER"_s;
    }
    return QString();
}

// Names carry the INI syntax characters escaped; data only what line parsing
// would lose. Escapes are percent signs over UTF-8 bytes.
QString escape(const QString& text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        const bool atEdge = i == 0 || i == text.size() - 1;
        const bool special = u == u'%' || u < 0x20 || u == 0x7f || (atEdge && c.isSpace()) ||
                             (isName && (u == u'=' || u == u'[' || u == u']' || u == u';' || u == u'#'));
        if (!special) {
            out += c;
            continue;
        }
        const QByteArray bytes = QString(c).toUtf8();
        for (char b : bytes)
            out += u'%' + QString::number(uchar(b), 16).rightJustified(2, u'0').toUpper();
    }
    return out;
}

QString unescape(QStringView text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

QString stringData(const QString& text)
{
    return u"sz:"_s + escape(text, false);
}

Sections parse(const QByteArray& bytes)
{
    Sections sections;
    const QString content = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(content).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append({unescape(line.mid(1, line.size() - 2)), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // An empty name is the key's default value.
        if (eq < 0 || sections.isEmpty())
            continue;
        sections.last().values.append({unescape(line.left(eq)), line.mid(eq + 1).toString()});
    }
    return sections;
}

QByteArray serialise(const QString& hive, const Sections& sections)
{
    QString out = u"; "_s + hive + u": name=type:data, only sz is a string, % escapes\n"_s;
    for (const Section& section : sections) {
        out += u"\n["_s + escape(section.key, true) + u"]\n"_s;
        for (const Value& value : section.values)
            out += escape(value.name, true) + u'=' + value.data + u'\n';
    }
    return out.toUtf8();
}

Section* findSection(Sections& sections, const QString& key)
{
    for (Section& section : sections) {
        if (sameName(section.key, key))
            return &section;
    }
    return nullptr;
}

const Section* findSection(const Sections& sections, const QString& key)
{
    return findSection(const_cast<Sections&>(sections), key);
}

Value* findValue(Section& section, const QString& name)
{
    for (Value& value : section.values) {
        if (sameName(value.name, name))
            return &value;
    }
    return nullptr;
}

// The registry hands a string back up to its first NUL, whether or not one was stored.
QString upToNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// The value as written in the file (type:data); none when the file, the key
// or the value is missing.
std::optional<QString> storedValue(const QString& path, const QString& key, const QString& name)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const Sections sections = parse(file.readAll());
    const Section* section = findSection(sections, key);
    if (!section)
        return std::nullopt;
    for (const Value& value : section->values) {
        if (sameName(value.name, name))
            return value.data;
    }
    return std::nullopt;
}

QString stringOf(const QString& data)
{
    if (!data.startsWith(u"sz:"))
        return QString();
    return upToNul(unescape(QStringView(data).mid(3)));
}

} // namespace

IniSettingsStore::IniSettingsStore(const QString& folder)
    : IniSettingsStore(folder, std::make_unique<UnixOdbcDataSources>())
{
}

IniSettingsStore::IniSettingsStore(const QString& folder, std::unique_ptr<OdbcDataSources> dataSources,
                                   MachineWide machine)
    : m_folder(folder), m_machine(std::move(machine)), m_dataSources(std::move(dataSources))
{
}

IniSettingsStore::~IniSettingsStore() = default;

QString IniSettingsStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/vardeck"_s;
}

QStringList IniSettingsStore::systemFolders()
{
    // Read the variable itself: Qt's list of configuration folders starts
    // with the clerk's own, which must never count as the machine's.
    QStringList folders;
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    const QStringList list =
        dirs.isEmpty() ? QStringList{u"/etc/xdg"_s} : dirs.split(u':', Qt::SkipEmptyParts);
    for (const QString& dir : list) {
        // Relative entries are not allowed there; skip them as Qt does.
        if (QDir::isAbsolutePath(dir))
            folders.append(QDir::cleanPath(dir) + u"/vardeck"_s);
    }
    return folders;
}

QString IniSettingsStore::fileName(Hive hive) const
{
    const QString name = hiveName(hive);
    if (name.isEmpty() || m_folder.isEmpty())
        return QString();
    return QDir(m_folder).filePath(name + u".ini"_s);
}

bool IniSettingsStore::isOdbcKey(Hive hive, const QString& key) const
{
    return hive == Hive::CurrentUser && sameName(key, odbcDataSourcesKey());
}

bool IniSettingsStore::isPerUser(Hive hive, const QString& name) const
{
    return hive != Hive::LocalMachine ||
           std::any_of(m_machine.perUser.cbegin(), m_machine.perUser.cend(),
                       [&](const QString& perUser) { return sameName(perUser, name); });
}

QString IniSettingsStore::machineFileSetting(Hive hive, const QString& key, const QString& name) const
{
    if (hive != Hive::LocalMachine)
        return QString();
    for (const QString& folder : m_machine.folders) {
        const QString path = QDir(folder).filePath(hiveName(hive) + u".ini"_s);
        if (storedValue(path, key, name))
            return path;
    }
    return QString();
}

QString IniSettingsStore::getString(Hive hive, const QString& key, const QString& name) const
{
    if (isOdbcKey(hive, key)) {
        if (!m_dataSources)
            return QString();
        const QList<OdbcDataSources::DataSource> list = m_dataSources->userDataSources();
        for (const OdbcDataSources::DataSource& source : list) {
            if (sameName(source.name, name))
                return upToNul(source.driver);
        }
        return QString();
    }

    // The clerk's own value first where it decides, otherwise the machine's.
    const bool own = isPerUser(hive, name);
    if (own) {
        if (const std::optional<QString> data = storedValue(fileName(hive), key, name))
            return stringOf(*data);
    }
    const QString machineFile = machineFileSetting(hive, key, name);
    if (!machineFile.isEmpty())
        return stringOf(storedValue(machineFile, key, name).value_or(QString()));
    if (!own) {
        if (const std::optional<QString> data = storedValue(fileName(hive), key, name))
            return stringOf(*data);
    }
    return QString();
}

template <typename Change> bool IniSettingsStore::modify(Hive hive, Change change)
{
    m_lastError.clear();
    const QString path = fileName(hive);
    if (path.isEmpty())
        return false;
    if (!QDir().mkpath(m_folder)) {
        m_lastError = u"无法建立文件夹 "_s + m_folder;
        return false;
    }

    // The lock spans read, change and write so that two programs writing at
    // once do not lose each other's values.
    QLockFile lock(path + u".lock"_s);
    if (!lock.tryLock(kLockTimeoutMs)) {
        m_lastError = u"无法锁定文件 "_s + path;
        return false;
    }

    Sections sections;
    QFile current(path);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) {
            m_lastError = RegularFile::unreadableText(path, current.errorString());
            return false;
        }
        sections = parse(current.readAll());
        current.close();
    }
    if (!change(sections))
        return false;

    const QString error = SafeFileWriter::write(path, serialise(hiveName(hive), sections));
    if (!error.isEmpty())
        m_lastError = SafeFileWriter::unwritableText(path, error);
    return error.isEmpty();
}

bool IniSettingsStore::setString(Hive hive, const QString& key, const QString& name, const QString& text)
{
    if (isOdbcKey(hive, key))
        return false;
    if (!isPerUser(hive, name)) {
        // The clerk's copy would never be read: say who decides instead.
        const QString machineFile = machineFileSetting(hive, key, name);
        if (!machineFile.isEmpty()) {
            m_lastError = u"此设置由管理员在 "_s + machineFile + u" 中规定，不能在此更改"_s;
            return false;
        }
    }
    return modify(hive, [&](Sections& sections) {
        Section* section = findSection(sections, key);
        if (!section) {
            sections.append({key, {}});
            section = &sections.last();
        }
        if (Value* value = findValue(*section, name))
            value->data = stringData(text);
        else
            section->values.append({name, stringData(text)});
        return true;
    });
}

bool IniSettingsStore::deleteValue(Hive hive, const QString& key, const QString& name)
{
    if (isOdbcKey(hive, key))
        return false;
    return modify(hive, [&](Sections& sections) {
        Section* section = findSection(sections, key);
        if (!section)
            return false;
        const qsizetype before = section->values.size();
        section->values.removeIf([&](const Value& value) { return sameName(value.name, name); });
        return section->values.size() != before;
    });
}

bool IniSettingsStore::createKey(Hive hive, const QString& key)
{
    if (isOdbcKey(hive, key))
        return false;
    return modify(hive, [&](Sections& sections) {
        if (!findSection(sections, key))
            sections.append({key, {}});
        return true;
    });
}

bool IniSettingsStore::deleteKey(Hive hive, const QString& key)
{
    if (key.isEmpty() || isOdbcKey(hive, key))
        return false;
    return modify(hive, [&](Sections& sections) {
        const QString prefix = key + u'\\';
        for (const Section& section : sections) {
            if (section.key.startsWith(prefix, Qt::CaseInsensitive))
                return false;
        }
        const qsizetype before = sections.size();
        sections.removeIf([&](const Section& section) { return sameName(section.key, key); });
        return sections.size() != before;
    });
}
