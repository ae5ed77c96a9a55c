#include "shell/MainWindow.h"

#include "declaration/MainForm.h"
#include "declaration/QueryBox.h"
#include "declaration/ui/DeclarationPanel.h"
#include "declaration/ui/WidgetOwnerChooser.h"
#include "import/BackupImport.h"
#include "import/InvoiceLogin.h"
#include "import/InvoicePoll.h"
#include "import/ui/DataPanel.h"
#include "import/ui/ImportProgress.h"
#include "pictures/ButtonPictures.h"
#include "pictures/PictureButton.h"
#include "pictures/Twips.h"
#include "platform/DesktopShell.h"
#include "platform/PlatformServices.h"
#include "platform/SettingsStore.h"
#include "platform/UserPrompt.h"
#include "platform/widgets/WidgetFileChooser.h"
#include "print/DeclarationPrinter.h"
#include "print/PrintSequence.h"
#include "print/ui/PrintPreviewPresenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace {
using Twips::px;
// The query button moves this far right and down while the mouse holds it.
constexpr int kQueryButtonShift = px(20);
// The window's fixed size; its controls are placed for it.
constexpr QSize kWindowSize(802, 600);

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
} // namespace

MainWindow::MainWindow(MainForm& form, DBClass& business, UserPrompt& prompt, const Clock& clock,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_form(form), m_business(business), m_prompt(prompt), m_clock(clock)
{
    setWindowTitle(u"Vardeck V2.0"_s);
    setMouseTracking(true);
    for (const ToolbarButtonInfo& info : toolbarButtons())
        addToolButton(info);
    m_emblem = new PictureButton(QString(), ButtonPictures::Glyph::Emblem, QSize(px(795), px(720)), this);
    m_emblem->setObjectName(u"Image10"_s);
    m_emblem->setStates(false, false, false);
    m_emblem->move(px(11240), 0);

    m_helpLabel = new QLabel(u"当前纳税人"_s, this);
    m_helpLabel->setObjectName(u"Label2"_s);
    m_helpLabel->move(px(150), px(900) + 3);
    m_query = new QComboBox(this);
    m_query->setObjectName(u"cmbQueryValue"_s);
    m_query->setEditable(true);
    // Enter runs the query; it never adds the typed text to the list, and
    // typing completes nothing: what the clerk typed is what is searched.
    m_query->setInsertPolicy(QComboBox::NoInsert);
    m_query->setCompleter(nullptr);
    m_query->setGeometry(px(150) + 80, px(900), 260, 24);
    m_queryButton = new QLabel(this);
    m_queryButton->setObjectName(u"Image7"_s);
    m_queryButton->setCursor(Qt::PointingHandCursor);
    m_queryButton->setToolTip(u"查询"_s);
    m_queryButton->setGeometry(m_query->geometry().right() + 6, px(900), 24, 24);
    QPixmap glass(24, 24);
    glass.fill(Qt::transparent);
    {
        QPainter p(&glass);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 80, 150), 2.5));
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.setPen(QPen(QColor(40, 80, 150), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
    }
    m_queryButton->setPixmap(glass);

    m_panel = new DeclarationPanel(m_form.model(), this);
    m_panel->setGeometry(0, px(900) + 34, 796, 520);

    m_markTimer.setInterval(5000);
    // Five seconds, not the 5 % earlier a coarse timer may fire.
    m_markTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_markTimer, &QTimer::timeout, this, &MainWindow::resetMarks);
    connect(&m_form.model(), &DeclarationModel::markResetRequested, this, [this] { m_markTimer.start(); });
    // The import's period: declarations stored by another program show as soon
    // as the window's own imports would.
    m_listsTimer.setInterval(8000);
    connect(&m_listsTimer, &QTimer::timeout, this, [this] { m_form.records().reloadIfStoreChanged(); });
    wireRecordCommands();
    wirePrinting();
    wireHelpAndLinks();
    wireWindowKeys();

    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

void MainWindow::wireRecordCommands()
{
    m_ownerChooser = std::make_unique<WidgetOwnerChooser>(m_prompt, this);
    m_fileChooser = std::make_unique<WidgetFileChooser>(this);
    m_form.setOwnerChooser(m_ownerChooser.get());
    m_files = m_fileChooser.get();
    m_form.setFileChooser(m_files);

    StoredDeclarations& records = m_form.records();
    using B = ToolbarButton;
    const QList<std::pair<B, void (StoredDeclarations::*)()>> commands = {
        {B::Save, &StoredDeclarations::AddDeclaration},
        {B::Modify, &StoredDeclarations::ModifyDeclaration},
        {B::Delete, &StoredDeclarations::DeleteDeclaration},
        {B::Refresh, &StoredDeclarations::RefreshLists},
        {B::Clear, &StoredDeclarations::NewDeclaration},
    };
    for (const auto& [id, command] : commands)
        connect(m_buttons.value(id), &PictureButton::clicked, this,
                [&records, command = command] { (records.*command)(); });
    connect(m_buttons.value(B::Export), &PictureButton::clicked, this, [this] { m_form.ExportXMLFile(); });

    QueryBox& box = records.queryBox();
    connect(&box, &QueryBox::itemsChanged, this, &MainWindow::showQueryItems);
    connect(&box, &QueryBox::currentChanged, this, &MainWindow::showQuerySelection);
    connect(m_query->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::queryTyped);
    // A click that leaves an item selected shows that declaration.
    connect(m_query, &QComboBox::activated, this, [this, &box](int index) {
        box.setCurrentIndex(index);
        m_form.records().LoadSelectedRecord();
    });
    showQueryItems();
}

void MainWindow::showQueryItems()
{
    const QSignalBlocker block(m_query);
    const DeclarationList& items = m_form.records().queryBox().items();
    m_query->clear();
    for (int i = 0; i < items.count(); ++i)
        m_query->addItem(items.text(i), items.id(i));
    showQuerySelection();
}

void MainWindow::showQuerySelection()
{
    const QSignalBlocker block(m_query);
    const QueryBox& box = m_form.records().queryBox();
    if (m_query->currentIndex() != box.currentIndex())
        m_query->setCurrentIndex(box.currentIndex());
    if (m_query->currentText() != box.text())
        m_query->setEditText(box.text());
}

void MainWindow::queryTyped(const QString& text)
{
    // Typing leaves no item selected; the caret stays where the clerk types.
    QLineEdit* edit = m_query->lineEdit();
    const int caret = edit->cursorPosition();
    m_form.records().queryBox().setText(text);
    edit->setCursorPosition(caret);
}

bool MainWindow::queryButtonEvent(QEvent* event)
{
    const QPoint shift(kQueryButtonShift, kQueryButtonShift);
    if (event->type() == QEvent::MouseButtonPress) {
        if (!m_queryButtonDown) {
            m_queryButton->move(m_queryButton->pos() + shift);
            m_queryButtonDown = true;
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_queryButtonDown) {
            m_queryButton->move(m_queryButton->pos() - shift);
            m_queryButtonDown = false;
        }
        if (mouse->button() == Qt::LeftButton && m_queryButton->rect().contains(mouse->position().toPoint()))
            m_form.records().QueryRecord();
        return true;
    }
    return false;
}

PictureButton* MainWindow::addToolButton(const ToolbarButtonInfo& info)
{
    auto* b = new PictureButton(info.label, info.glyph, QSize(px(1050), px(720)), this);
    b->setObjectName(info.objectName);
    QStringList keys;
    for (const QKeySequence& key : info.keys) {
        keys.append(key.toString(QKeySequence::NativeText));
        // A key runs the command as a click does, whichever field has the focus.
        connect(new QShortcut(key, this), &QShortcut::activated, b, &PictureButton::clicked);
    }
    b->setToolTip(keys.isEmpty() ? info.tip : info.tip + u"  ("_s + keys.join(u", "_s) + u')');
    b->move(px(info.leftTwips), 0);
    connect(b, &PictureButton::hovered, this, [this, b] {
        resetToolbarPictures();
        b->setState(ButtonPictures::State::Hover);
    });
    m_buttons.insert(info.id, b);
    return b;
}

void MainWindow::resetToolbarPictures()
{
    for (PictureButton* b : std::as_const(m_buttons)) {
        if (b->state() != ButtonPictures::State::Pressed)
            b->setState(ButtonPictures::State::Normal);
    }
}

void MainWindow::resetPrintChoicePictures()
{
    m_printInstructions->setState(ButtonPictures::State::Normal);
    m_printFront->setState(m_form.model().canPrintFront() ? ButtonPictures::State::Normal
                                                          : ButtonPictures::State::Disabled);
}

void MainWindow::wirePrinting()
{
    const QSize size(px(2295), 24);
    m_printInstructions = new PictureButton(u"打印《填表说明》"_s, ButtonPictures::Glyph::None, size, this);
    m_printInstructions->setObjectName(u"P_sb"_s);
    m_printInstructions->setStates(true, false, false);
    m_printInstructions->move(px(7920), px(600));
    m_printFront = new PictureButton(u"打印《申报表》"_s, ButtonPictures::Glyph::None, size, this);
    m_printFront->setObjectName(u"p_sbb"_s);
    m_printFront->setStates(true, false, true);
    m_printFront->move(px(7920), px(960));
    connect(m_printInstructions, &PictureButton::hovered, this, [this] {
        resetPrintChoicePictures();
        m_printInstructions->setState(ButtonPictures::State::Hover);
    });
    connect(m_printFront, &PictureButton::hovered, this, [this] {
        resetPrintChoicePictures();
        // Greyed while the front may not be printed yet.
        if (m_form.model().canPrintFront())
            m_printFront->setState(ButtonPictures::State::Hover);
    });
    connect(m_buttons.value(ToolbarButton::Print), &PictureButton::clicked, this,
            [this] { printSequence().onPrintClicked(); });
    connect(m_printInstructions, &PictureButton::clicked, this,
            [this] { printSequence().printInstructions(); });
    connect(m_printFront, &PictureButton::clicked, this, [this] { printSequence().printFront(); });
    connect(&m_form.model(), &DeclarationModel::printStateChanged, this, &MainWindow::showPrintChoices);
    showPrintChoices();
}

void MainWindow::showPrintChoices()
{
    const bool shown = m_form.model().printChoicesShown();
    m_printInstructions->setVisible(shown);
    m_printFront->setVisible(shown);
    if (shown) {
        m_printInstructions->raise();
        m_printFront->raise();
    }
    resetPrintChoicePictures();
}

void MainWindow::setReportPresenter(ReportPresenter* presenter)
{
    m_presenter = presenter;
    m_printSequence.reset();
    m_printer.reset();
}

PrintSequence& MainWindow::printSequence()
{
    if (!m_printSequence) {
        if (!m_presenter) {
            auto preview = std::make_unique<PrintPreviewPresenter>(*m_files, m_prompt, this);
            preview->setDeclarationName([this] {
                return QStringList{m_form.model().text(u"ghdw"_s), m_form.model().text(u"cjhm"_s)};
            });
            m_ownPresenter = std::move(preview);
            m_presenter = m_ownPresenter.get();
        }
        m_printer = std::make_unique<DeclarationPrinter>(m_form.model(), m_form.common(), m_prompt, m_clock,
                                                         *m_presenter);
        m_printer->setReportCreatedHandler([this](ReportLabelSink* report) { m_form.setReport(report); });
        m_printSequence = std::make_unique<PrintSequence>(m_form.model(), m_prompt, m_form.records(),
                                                          m_business, *m_printer, *m_presenter);
        if (!m_settings) {
            m_printSettings = PlatformServices::createSettingsStore();
            m_settings = m_printSettings.get();
        }
        m_printSequence->setSettings(m_settings);
        if (auto* own = dynamic_cast<PrintPreviewPresenter*>(m_presenter))
            own->setBothSidesSetting(&m_printSequence->bothSidesSetting());
    }
    return *m_printSequence;
}

void MainWindow::wireHelpAndLinks()
{
    connect(m_buttons.value(ToolbarButton::Help), &PictureButton::clicked, this, [this] {
        m_form.disPrint();
        openHelp();
    });
    m_helpLabel->installEventFilter(this);
    m_emblem->setToolTip(u"国家税务总局网站"_s);
    connect(m_emblem, &PictureButton::clicked, this, [this] {
        if (m_desktop)
            m_desktop->openWebAddress(m_taxSite);
    });
    auto* online = new QLabel(u"在线支持："_s, this);
    online->setObjectName(u"Label4"_s);
    online->move(px(9600) - 70, px(900) + 3);
    m_makerLink = new QLabel(this);
    m_makerLink->setObjectName(u"Label3"_s);
    m_makerLink->setCursor(Qt::PointingHandCursor);
    m_makerLink->setToolTip(u"软件开发商网站"_s);
    QFont arial(u"Arial"_s, 9);
    arial.setUnderline(true);
    m_makerLink->setFont(arial);
    QPalette p = m_makerLink->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0xC0));
    m_makerLink->setPalette(p);
    m_makerLink->setGeometry(px(9600), px(900) + 3, 180, 18);
    m_makerLink->installEventFilter(this);
}

void MainWindow::wireWindowKeys()
{
    // To the query box, its text selected for a new search.
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        m_query->setFocus(Qt::ShortcutFocusReason);
        m_query->lineEdit()->selectAll();
    });
    // Leaving asks first, as closing the window does. Alt+F4 reaches the
    // window only where no window manager takes it.
    for (const QKeySequence& key : {QKeySequence(u"Ctrl+Q"_s), QKeySequence(u"Alt+F4"_s)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
}

void MainWindow::setDesktop(DesktopShell* shell, const QString& helpFile, const QString& makerSite,
                            const QString& taxSite)
{
    m_desktop = shell;
    m_helpFile = helpFile;
    m_makerSite = makerSite;
    m_taxSite = taxSite;
    QString shown = makerSite;
    shown.remove(u"https://"_s).remove(u"http://"_s);
    m_makerLink->setText(shown);
    m_makerLink->adjustSize();
    // The support address is the dealer's setting; without one there is
    // nothing to link to.
    const bool hasSite = !makerSite.trimmed().isEmpty();
    m_makerLink->setVisible(hasSite);
    if (auto* caption = findChild<QLabel*>(u"Label4"_s))
        caption->setVisible(hasSite);
}

void MainWindow::openHelp()
{
    // A help that cannot be opened says nothing, as a failed link does.
    if (m_desktop)
        m_desktop->openFile(m_helpFile);
}

void MainWindow::setupImports(Registry& registry, const QString& dealerName, const QString& curDataSource,
                              const StoreLocation& dealers)
{
    m_dealers = dealers;
    DeclarationModel& model = m_form.model();
    auto reloadLists = [this] { m_form.records().reloadLists(); };

    // The poll is a child of the window, so it ends before the stores it writes.
    m_poll = new InvoicePoll(m_business, m_prompt, m_clock, m_form.dealerId(), dealerName, this);
    m_poll->setDataSource(curDataSource);
    m_poll->setLogin(InvoiceLogin::fromRegistry(registry));
    connect(m_poll, &InvoicePoll::periodSet, this,
            [&model](const QDate& start, const QDate& end) { model.setPeriod(start, end); });
    connect(m_poll, &InvoicePoll::printChoicesHidden, this, [this] { m_form.disPrint(); });
    connect(m_poll, &InvoicePoll::declarationsStored, this, reloadLists);

    m_dataPanel = new DataPanel(registry, this);
    m_dataPanel->setPeriod(model.startDate(), model.endDate());
    connect(m_buttons.value(ToolbarButton::Fetch), &PictureButton::clicked, m_dataPanel,
            &DataPanel::openPanel);
    connect(m_dataPanel, &DataPanel::dataSourceSaved, m_poll, &InvoicePoll::setDataSource);
    connect(m_dataPanel, &DataPanel::updateRequested, m_poll, &InvoicePoll::updateNow);
    connect(&model, &DeclarationModel::periodChanged, m_dataPanel,
            [this, &model] { m_dataPanel->setPeriod(model.startDate(), model.endDate()); });
    connect(m_dataPanel, &DataPanel::periodEdited, this,
            [&model](const QDate& start, const QDate& end) { model.setPeriod(start, end); });

    connect(m_buttons.value(ToolbarButton::Import), &PictureButton::clicked, this,
            &MainWindow::importBackupFile);
}

void MainWindow::importBackupFile()
{
    // Not before the imports are set up.
    if (!m_poll)
        return;
    BackupImport backup(m_business, m_dealers, m_prompt, m_clock);
    ImportProgress progress(this);
    backup.setProgress(progress.callback());
    backup.setListsReload([this] { m_form.records().reloadLists(); });
    backup.run(*m_files);
}

void MainWindow::setFileChooser(FileChooser* chooser)
{
    m_files = chooser;
    m_form.setFileChooser(chooser);
}

void MainWindow::openWindow()
{
    m_form.Open();
    if (m_poll)
        m_poll->start();
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    fitToScreen(screen);
    move(screen.topLeft());
    m_markTimer.start();
    m_listsTimer.start();
}

void MainWindow::fitToScreen(const QRect& available)
{
    // The title bar and borders the window manager adds; their height is
    // known once the window has been shown, a usual one until then.
    const int frame = frameGeometry().height() > height() ? frameGeometry().height() - height() : 32;
    const QSize room(available.width(), available.height() - frame);
    if (kWindowSize.width() <= room.width() && kWindowSize.height() <= room.height() && !m_scroll) {
        // A fixed border: the toolbar and the fields are placed for this size.
        setFixedSize(kWindowSize);
        return;
    }
    if (!m_scroll) {
        // Every control moves into a content widget of the fixed size, which
        // scrolls inside the window; each keeps its place on it.
        m_content = new QWidget(this);
        m_content->setObjectName(u"content"_s);
        m_content->setFixedSize(kWindowSize);
        m_content->setMouseTracking(true);
        m_content->installEventFilter(this);
        const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls) {
            if (control == m_content || control->isWindow())
                continue;
            const bool hidden = control->isHidden();
            control->setParent(m_content);
            control->setVisible(!hidden);
        }
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(u"contentScroll"_s);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidget(m_content);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        // The field that gets the focus, by Tab, Enter or a key, comes into view.
        connect(qApp, &QApplication::focusChanged, m_scroll, [this](QWidget*, QWidget* now) {
            // The whole control, not only its text cursor as ensureWidgetVisible does.
            if (now && m_content->isAncestorOf(now)) {
                const QRect r(now->mapTo(m_content, QPoint(0, 0)), now->size());
                m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8,
                                        r.height() / 2 + 8);
            }
        });
    }
    // Room for the scroll bar beside the content, so that only one direction scrolls.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    QSize size = kWindowSize;
    if (size.height() > room.height())
        size.rwidth() += bar;
    if (size.width() > room.width())
        size.rheight() += bar;
    setFixedSize(size.boundedTo(room));
    m_scroll->setGeometry(rect());
}

void MainWindow::resetMarks()
{
    // A message box is still open: the clerk has not yet seen the marks.
    if (QApplication::activeModalWidget()) {
        m_markTimer.start();
        return;
    }
    m_markTimer.stop();
    m_form.model().clearMarks();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_prompt.ask(u"真的要退出系统吗？"_s)) {
        event->ignore();
        return;
    }
    event->accept();
    qApp->removeEventFilter(this);
    QApplication::quit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_queryButton && queryButtonEvent(event))
        return true;
    if (event->type() == QEvent::MouseButtonRelease && watched == m_helpLabel) {
        openHelp();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched == m_makerLink) {
        if (m_desktop)
            m_desktop->openWebAddress(m_makerSite);
        return true;
    }
    if (watched == m_content && event->type() == QEvent::Paint) {
        paintBackground(m_content);
        return true;
    }
    if (watched == m_content && event->type() == QEvent::MouseMove) {
        resetToolbarPictures();
        resetPrintChoicePictures();
        return false;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The focus widget's event, once: the filter also sees the event on
        // its way to the widget's window.
        if (widget && widget == QApplication::focusWidget() &&
            windowKeyEvent(widget, static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::windowKeyEvent(QWidget* widget, QKeyEvent* key)
{
    const bool here = widget->window() == this;
    if (key->type() == QEvent::KeyPress) {
        if (!key->isAutoRepeat()) {
            if (isEnter(key))
                m_enterPressedHere = here;
            else if (key->key() == Qt::Key_Space)
                m_spacePressedHere = here;
        }
        if (!here)
            return false;
        // Enter in the query box shows the chosen or searched declaration
        // when it goes down; its release then moves on like anywhere else.
        if (isEnter(key) && (widget == m_query || widget == m_query->lineEdit())) {
            m_form.records().LoadSelectedRecord();
            return true;
        }
        // Alt with a letter is a command key (the dealer editor's Alt+S
        // saves), never text: without a command of its own it does nothing.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods == Qt::AltModifier && !key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
        return false;
    }
    if (!here)
        return false;
    // The release of an Enter or a Space whose press closed a message box
    // belongs to that box: it must not move the focus out of the field the
    // message was about, nor act on the control that has it now.
    if (isEnter(key) || key->key() == Qt::Key_Space) {
        bool& pressedHere = isEnter(key) ? m_enterPressedHere : m_spacePressedHere;
        if (!pressedHere)
            return true;
        if (!key->isAutoRepeat())
            pressedHere = false;
    }
    // Enter anywhere in the window moves to the next control, as Tab does.
    if (isEnter(key)) {
        focusNextChild();
        return true;
    }
    return false;
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    resetToolbarPictures();
    resetPrintChoicePictures();
    QWidget::mouseMoveEvent(event);
}

void MainWindow::paintEvent(QPaintEvent*)
{
    paintBackground(this);
}

void MainWindow::paintBackground(QWidget* target)
{
    QPainter p(target);
    p.fillRect(target->rect(), QColor(226, 235, 247));
    p.fillRect(QRect(0, 0, target->width(), px(720)), QColor(180, 202, 232));
    // The thin separator between the query and the online support link.
    const int x = px(9600) - 84;
    p.setPen(QColor(150, 170, 200));
    p.drawLine(x, px(900), x, px(900) + 22);
    p.setPen(Qt::white);
    p.drawLine(x + 1, px(900), x + 1, px(900) + 22);
}
