#include "ui/potential_dlg.h"

#include "core/parameter_set.h"
#include "core/pixel_pipeline.h"
#include "ui/canvas_widget.h"
#include "fields/data_exchange.h"
#include "ui/control_ids.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <limits>
#include <vector>

using namespace potential;
using namespace potential::ui;
using potential::ui::CanvasWidget;
using potential::ui::CPotentialDlg;

namespace {

// The two differ in alpha as well as in colour. Rows that no pass has reached are fully
// transparent, so even a black pixel drawn by a pass (0xFF000000) is told apart from them.
constexpr QRgb White = 0xFFFFFFFFu;
constexpr QRgb Nothing = 0x00000000u;

// What a message box showed before the answerer pressed its OK button.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    // True only if OK is the whole set of standard buttons; the separate count also catches custom
    // buttons.
    bool okOnly = false;
    QWidget* parent = nullptr;
    bool modal = false;
};

// Answers every message box that opens while it lives, recording what it
// showed. It polls from a timer, so a box shown from inside a nested loop is
// answered too; a box that never opens simply leaves `seen` empty.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer()
    {
        // A timer with interval 0 fires on each turn of whichever event loop is running, so it
        // also fires inside the loop a modal box runs while its caller waits.
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::Answer);
        m_timer.start(0);
    }

    std::vector<SeenBox> seen;

private:
    void Answer()
    {
        // With no modal widget open, or with one that is not a message box, the cast gives null
        // and the next tick tries again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        SeenBox s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        s.buttonCount = static_cast<int>(box->buttons().size());
        s.okOnly = box->standardButtons() == QMessageBox::Ok;
        s.parent = box->parentWidget();
        s.modal = box->isModal();
        // The record is stored before the click, because the click closes the box and lets the
        // code that opened it go on.
        seen.push_back(s);
        box->button(QMessageBox::Ok)->click();
    }

    // As a member the timer stops with the answerer, so boxes opened later are left alone.
    QTimer m_timer;
};

// Gives null when the control with this id is not a line edit, so a wrong id shows up as a crash
// in the test rather than as a wrong value.
QLineEdit* Edit(const CPotentialDlg& dialog, int id)
{
    return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
}

QAbstractButton* Button(const CPotentialDlg& dialog, int id)
{
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}

CanvasWidget* Canvas(const CPotentialDlg& dialog)
{
    return qobject_cast<CanvasWidget*>(dialog.GetDlgItem(IDC_CANVAS));
}

// Asks the dialog, not the application, for its focus widget and compares pointers with the
// controls that can take the keyboard. The result is 0 when none of them has it; the canvas is
// left out since it takes no focus.
int FocusedId(const CPotentialDlg& dialog)
{
    for (const int id : {IDC_TOP, IDC_LEFT, IDC_RIGHT, IDC_BOTTOM, IDC_ZR, IDC_ZI, IDC_CR, IDC_CI, IDC_RADIUS,
                         IDC_MAXITER, IDC_INTENSITY, IDOK, IDCANCEL}) {
        if (dialog.GetDlgItem(id) == dialog.focusWidget())
            return id;
    }
    return 0;
}

// Replaces the text directly, without key events, so the focus stays where it was.
void SetField(CPotentialDlg& dialog, int id, const QString& text)
{
    Edit(dialog, id)->setText(text);
}

// Input that reaches the dialog's window the way the window system delivers
// it: queued, to be seen the next time the event loop (or a pass) looks.
void QueueClick(QWidget* target)
{
    // The events go to the native window rather than to the target widget. Qt then finds the
    // widget from the position, which is why `local` has to be in the window's coordinates. The
    // window handle exists only once the dialog has been shown.
    QWindow* window = target->window()->windowHandle();
    const QPointF local = target->mapTo(target->window(), QPointF(target->rect().center()));
    const QPointF global = target->mapToGlobal(QPointF(target->rect().center()));
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    // The last button argument is the state after the event: the left button is held during the
    // press and no button is held after the release. The event queue owns both events once they
    // are posted.
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// Takes the top-level dialog, whose window passes the key on to the widget with the focus. No text
// is attached, so these events serve for commands and not for typing.
void QueueKey(QWidget* dialog, int key, Qt::KeyboardModifiers modifiers)
{
    QWindow* window = dialog->windowHandle();
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

// The last pixel column that a line of text inks when drawn from x = 0, as a
// label draws it; -1 for a line that inks nothing. The advance can be wider:
// it counts the space after the last letter.
int LastInkedColumn(const QFont& font, const QString& line)
{
    const QFontMetrics metrics(font);
    // The extra width of one line height leaves room for a last letter whose ink reaches beyond
    // its advance; without it such ink would be cut off and the result too small.
    QImage image(metrics.horizontalAdvance(line) + metrics.height(), metrics.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(0, metrics.ascent(), line);
    painter.end();
    // Columns are scanned from the right, so the first one with a pixel that is not white is the
    // answer. Faint antialiased pixels count as ink too.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != White)
                return x;
    return -1;
}

// The core's grey levels for a canvas of this size, row after row.
std::vector<std::uint8_t> CoreLevels(const ParameterSet& parameters, QSize size)
{
    const PixelPipeline pipeline = MakePixelPipeline(parameters, size.width(), size.height());
    std::vector<std::uint8_t> levels;
    levels.reserve(static_cast<std::size_t>(size.width() * size.height()));
    for (int y = 0; y < size.height(); ++y) {
        const double imag = pipeline.plane.ImagAt(y);
        for (int x = 0; x < size.width(); ++x)
            levels.push_back(pipeline.LevelAt(x, imag));
    }
    return levels;
}

// Rows [firstRow, endRow) of the picture that differ from the expected
// opaque grey levels; an empty list when they all match.
QList<int> RowsDiffering(const QImage& picture, const std::vector<std::uint8_t>& levels, int firstRow, int endRow)
{
    QList<int> rows;
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const int level = levels[static_cast<std::size_t>(y * picture.width() + x)];
            // Grey means all three channels equal the level, and an alpha below 255 counts as a
            // difference, so an untouched transparent row is reported even where the level is 0.
            if (qAlpha(pixel) != 255 || qRed(pixel) != level || qGreen(pixel) != level || qBlue(pixel) != level) {
                rows.append(y);
                // One bad pixel is enough, so a row is listed once.
                break;
            }
        }
    }
    return rows;
}

// Rows whose every pixel is the one given.
bool RowsAre(const QImage& picture, int firstRow, int endRow, QRgb expected)
{
    // An empty range gives true, so callers first make sure that there are rows to look at where
    // that matters.
    for (int y = firstRow; y < endRow; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != expected)
                return false;
    return true;
}

// Tracks how deeply Calculate commands nest and how many began.
struct PassCounter {
    // The lambdas hold this counter's address, and the connections last as long as the dialog. The
    // counter must therefore stay in place until the last pass it could hear of has ended.
    explicit PassCounter(CPotentialDlg& dialog)
    {
        QObject::connect(&dialog, &CPotentialDlg::calculationStarted, [this] {
            ++started;
            ++depth;
            // Two passes one after the other leave this at 1; a pass begun inside another raises
            // it to 2.
            maxDepth = std::max(maxDepth, depth);
        });
        QObject::connect(&dialog, &CPotentialDlg::calculationFinished, [this] { --depth; });
    }
    int started = 0;
    int depth = 0;
    int maxDepth = 0;
};

} // namespace

// A dialog whose save exchange runs out of memory after its first step.
class ExhaustedDlg : public CPotentialDlg {
protected:
    void DoDataExchange(potential::fields::DataExchange& exchange) override
    {
        if (!exchange.SaveAndValidate())
            return CPotentialDlg::DoDataExchange(exchange);
        exchange.RealField(potential::fields::FieldId::Top, m_top);
        throw std::bad_alloc();
    }
};

// Qt Test runs the private slots as tests. A slot ending in `_data` is not a test itself: it fills
// the table of rows for the test with the same name, which then runs once for each row.
class PotentialDlgTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls these two by name around each test and each data row, so no typed text,
    // picture or saved value passes from one row to the next.
    void init();
    void cleanup();

    void startUpShowsTheDefaults();
    void templateLayout();
    void templateSizeForItsFont();
    void noLabelOrButtonTextIsClipped();
    void tabOrder();
    void windowIcon();

    void validation_data();
    void validation();
    void savedValues_data();
    void savedValues();
    void failureSavesEarlierFieldsOnly();
    void exchangeThatThrowsIsReportedWithoutMovingTheFocus();
    void firstFailingStepOfTheExchangeWins();
    void fieldsAreNeverRewritten();
    void messageBoxConventions();
    void localeDoesNotChangeNumbers();

    void commandKeys_data();
    void commandKeys();
    void labelMnemonicsFocusTheirField_data();
    void labelMnemonicsFocusTheirField();
    void helpKey();
    void helpDuringAPassWaitsForItsEnd();

    void renderedPictureEqualsCore();
    void canvasRepaintKeepsThePicture();
    void calculateStopsAtTheBandEnd();
    void keysArriveAtTheBandEnd_data();
    void keysArriveAtTheBandEnd();
    void secondQueuedClickStartsAFreshPass();
    void calculateWhileDrainingIsDeferred();
    void closeDuringAPassEndsItPromptly_data();
    void closeDuringAPassEndsItPromptly();

private:
    // Shows a fresh dialog and waits until it has the keyboard.
    void ShowDialog();
    // Fewer iterations for tests that need a pass but not its picture.
    void MakePassesQuick() { SetField(*m_dialog, IDC_MAXITER, QStringLiteral("8")); }

    // Replaced before each run, so tests must not keep pointers to its controls beyond their own
    // end.
    std::unique_ptr<CPotentialDlg> m_dialog;
};

void PotentialDlgTest::init()
{
    m_dialog = std::make_unique<CPotentialDlg>();
}

void PotentialDlgTest::cleanup()
{
    // The dialog goes while the application object still exists, as widgets require.
    m_dialog.reset();
}

void PotentialDlgTest::ShowDialog()
{
    m_dialog->show();
    // Key and focus checks depend on an active window. QVERIFY returns from this helper only: the
    // calling test is marked as failed but goes on.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
}

void PotentialDlgTest::startUpShowsTheDefaults()
{
    ShowDialog();
    const std::pair<int, const char*> expected[] = {
        {IDC_TOP, "2.1"},     {IDC_LEFT, "-2.1"},  {IDC_RIGHT, "2.1"},     {IDC_BOTTOM, "-2.1"},
        {IDC_ZR, "0"},        {IDC_ZI, "0"},       {IDC_CR, "r"},          {IDC_CI, "i"},
        {IDC_RADIUS, "1000"}, {IDC_MAXITER, "96"}, {IDC_INTENSITY, "200"},
    };
    for (const auto& [id, text] : expected)
        QCOMPARE(Edit(*m_dialog, id)->text(), QString::fromLatin1(text));
    QCOMPARE(FocusedId(*m_dialog), IDC_TOP);
    QCOMPARE(Edit(*m_dialog, IDC_TOP)->selectedText(), QStringLiteral("2.1"));
    QVERIFY(Canvas(*m_dialog)->Picture().isNull());
    QVERIFY(!m_dialog->IsRunning());
}

void PotentialDlgTest::templateLayout()
{
    ShowDialog();
    CPotentialDlg& dialog = *m_dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Generalized Quadratic Fractal Potential Visualizer"));

    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    // Dialog units: a quarter of the base width across, an eighth of the
    // base height down, from the 8-point font.
    QCOMPARE(dialog.font().pointSize(), 8);
    const auto base = dialog.BaseUnits();
    QVERIFY(base.width > 0 && base.height > 0);
    auto px = [&](int units, int perBase, int baseUnit) {
        return static_cast<int>(std::floor(units * baseUnit / double(perBase) + 0.5));
    };
    QCOMPARE(dialog.size(), QSize(px(366, 4, base.width), px(245, 8, base.height)));
    QCOMPARE(Canvas(dialog)->geometry(),
             QRect(px(77, 4, base.width), px(27, 8, base.height), px(203, 4, base.width), px(188, 8, base.height)));
    QCOMPARE(Edit(dialog, IDC_BOTTOM)->geometry(),
             QRect(px(165, 4, base.width), px(224, 8, base.height), px(40, 4, base.width), px(14, 8, base.height)));
    QCOMPARE(Button(dialog, IDOK)->geometry(),
             QRect(px(309, 4, base.width), px(222, 8, base.height), px(50, 4, base.width), px(16, 8, base.height)));
    QCOMPARE(Button(dialog, IDOK)->text(), QStringLiteral("C&alculate"));
    QCOMPARE(Button(dialog, IDCANCEL)->text(), QStringLiteral("&Close"));
    QVERIFY(qobject_cast<QPushButton*>(Button(dialog, IDOK))->isDefault());
    QCOMPARE(Canvas(dialog)->focusPolicy(), Qt::NoFocus);

    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels.append(label->text());
    QCOMPARE(labels, (QStringList{"&Top:", "&Left:", "&Right:", "Zr:", "Zi:", "Cr:", "Ci:", "Radius:", "MaxIter:",
                                  "Intensity:", "&Bottom:",
                                  "Mandelbrot Set:\n   Zr=0\n   Zi=0\n   Cr=r\n   Ci=i\n\n"
                                  "Julia Set:\n   Zr=r\n   Zi=i\n   Cr=rparm\n   Ci=iparm"}));

    // Centred on the primary screen's free area.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = dialog.frameGeometry();
    QVERIFY(std::abs((frame.left() - area.left()) - (area.right() - frame.right())) <= 1);
    QVERIFY(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())) <= 1);
}

void PotentialDlgTest::templateSizeForItsFont()
{
    // The font the template was drawn for makes the canvas square, like the
    // default view. Also run with QT_SCALE_FACTOR=2: the same layout in
    // logical pixels, twice as many device pixels.
    ShowDialog();
    QCOMPARE(QFontInfo(m_dialog->font()).family(), QStringLiteral("DejaVu Sans Condensed"));
    // All sizes below follow from 6 and 13: 366 * 6 / 4 = 549 across, and 245 * 13 / 8 = 398.125,
    // so 398 down.
    QCOMPARE(m_dialog->BaseUnits().width, 6);
    QCOMPARE(m_dialog->BaseUnits().height, 13);
    QCOMPARE(m_dialog->size(), QSize(549, 398));
    CanvasWidget* canvas = Canvas(*m_dialog);
    QCOMPARE(canvas->size(), QSize(305, 306));
    const qreal scale = m_dialog->devicePixelRatioF();
    // The picture is measured in device pixels: at scale 2 it has 610x612 for a canvas of 305x306.
    QCOMPARE(canvas->PictureSize(), (QSizeF(305, 306) * scale).toSize());
    QCOMPARE(m_dialog->grab().toImage().size(), (QSizeF(549, 398) * scale).toSize());
}

void PotentialDlgTest::noLabelOrButtonTextIsClipped()
{
    ShowDialog();
    for (const QLabel* label : m_dialog->findChildren<QLabel*>()) {
        const QFontMetrics metrics(label->font());
        // The ampersand is removed because it is drawn as an underline at most and takes no width.
        // Lines are measured one by one, since the help text has many.
        const QStringList lines = QString(label->text()).remove(QLatin1Char('&')).split(QLatin1Char('\n'));
        for (const QString& line : lines)
            QVERIFY2(LastInkedColumn(label->font(), line) < label->width(), qPrintable(line));
        // The full line height counts for each line, blank ones included, because they take up
        // room as well.
        QVERIFY2(metrics.height() * lines.size() <= label->height(), qPrintable(label->text()));
    }
    for (const QPushButton* button : m_dialog->findChildren<QPushButton*>()) {
        // The text keeps the style's margin on both sides and its frame.
        const QFontMetrics metrics(button->font());
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        // A button is held to a stricter rule than a label: the whole advance counts, not just the
        // ink, plus the margin twice.
        QVERIFY2(metrics.horizontalAdvance(text) + 2 * margin <= button->width(), qPrintable(text));
        QVERIFY2(metrics.height() + 2 * frame <= button->height(), qPrintable(text));
    }
}

void PotentialDlgTest::tabOrder()
{
    ShowDialog();
    QList<int> order{FocusedId(*m_dialog)};
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(m_dialog->focusWidget(), Qt::Key_Tab);
        order.append(FocusedId(*m_dialog));
    }
    QCOMPARE(order, (QList<int>{IDC_TOP, IDC_LEFT, IDC_RIGHT, IDC_ZR, IDC_ZI, IDC_CR, IDC_CI, IDC_RADIUS, IDC_MAXITER,
                                IDC_INTENSITY, IDCANCEL, IDC_BOTTOM, IDOK, IDC_TOP}));
}

void PotentialDlgTest::windowIcon()
{
    ShowDialog();
    const QList<QSize> sizes = m_dialog->windowIcon().availableSizes();
    // Only sizes the icon really holds are listed, so a large picture that could be scaled down
    // does not satisfy the check.
    for (const int size : {16, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

void PotentialDlgTest::validation_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString number = QStringLiteral("Please enter a number.");
    const QString positive = QStringLiteral("Please enter a positive integer.");
    const QString radiusRange = QStringLiteral("Please enter a number between 2 and 1000000000.");
    const QString iterRange = QStringLiteral("Please enter an integer between 4 and 32767.");

    QTest::newRow("empty radius") << IDC_RADIUS << "" << number;
    QTest::newRow("radius 1") << IDC_RADIUS << "1" << radiusRange;
    QTest::newRow("radius 1000000000.5") << IDC_RADIUS << "1000000000.5" << radiusRange;
    // The text overflows to infinity, which still counts as a number. That is why the range
    // message is expected and not the one for text that is no number.
    QTest::newRow("radius infinite") << IDC_RADIUS << "1e999" << radiusRange;
    QTest::newRow("maxiter 3") << IDC_MAXITER << "3" << iterRange;
    QTest::newRow("maxiter 32768") << IDC_MAXITER << "32768" << iterRange;
    QTest::newRow("maxiter blanks") << IDC_MAXITER << "   " << positive;
    QTest::newRow("maxiter letters") << IDC_MAXITER << "abc" << positive;
    // Read as an unsigned 32-bit value, -5 becomes 4294967291. That is above 32767, so the range
    // message appears.
    QTest::newRow("maxiter -5 wraps") << IDC_MAXITER << "-5" << iterRange;
    // Digits are read in base 10 and end at the "x", which leaves 0, below the minimum of 4. Read
    // as hexadecimal it would be 32 and pass.
    QTest::newRow("maxiter 0x20") << IDC_MAXITER << "0x20" << iterRange;
    QTest::newRow("top point") << IDC_TOP << "." << number;
    QTest::newRow("top minus") << IDC_TOP << "-" << number;
    QTest::newRow("top e5") << IDC_TOP << "e5" << number;
    QTest::newRow("top inf") << IDC_TOP << "inf" << number;
    // The digit is the 400th character, and the row expects it not to be found.
    QTest::newRow("top 399 blanks then a digit") << IDC_TOP << QString(399, ' ') + "5" << number;
    QTest::newRow("bottom letter") << IDC_BOTTOM << "x" << number;
    QTest::newRow("intensity empty") << IDC_INTENSITY << "" << number;
}

void PotentialDlgTest::validation()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);

    ShowDialog();
    SetField(*m_dialog, field, text);
    PassCounter passes(*m_dialog);
    // Has to be there before the click: the box opens inside `mouseClick`, which does not return
    // until the box is closed.
    BoxAnswerer answerer;
    QTest::mouseClick(Button(*m_dialog, IDOK), Qt::LeftButton);

    QCOMPARE(answerer.seen.size(), std::size_t{1});
    QCOMPARE(answerer.seen[0].text, message);
    QCOMPARE(FocusedId(*m_dialog), field);
    // The whole offending text is selected, so that typing replaces it. For the empty rows both
    // sides are empty.
    QCOMPARE(Edit(*m_dialog, field)->selectedText(), text);
    QVERIFY(Canvas(*m_dialog)->Picture().isNull()); // nothing drawn
    QVERIFY(m_dialog->isVisible());
    QVERIFY(!m_dialog->IsRunning());
}

void PotentialDlgTest::savedValues_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("top -0") << IDC_TOP << "-0" << -0.0;
    QTest::newRow("top 1.5 and letters") << IDC_TOP << "1.5abc" << 1.5;
    // Reading ends at the first character that cannot belong to the number, here the comma, and
    // the rest is ignored without a message.
    QTest::newRow("top 1,5") << IDC_TOP << "1,5" << 1.0;
    QTest::newRow("top .5") << IDC_TOP << ".5" << 0.5;
    QTest::newRow("top 5.") << IDC_TOP << "5." << 5.0;
    QTest::newRow("top +2") << IDC_TOP << "+2" << 2.0;
    // An exponent letter without digits is not part of the number, so "1e" is 1.
    QTest::newRow("top 1e") << IDC_TOP << "1e" << 1.0;
    QTest::newRow("top 2e-3x") << IDC_TOP << "2e-3x" << 0.002;
    QTest::newRow("top 1d5") << IDC_TOP << "1d5" << 1.0;
    QTest::newRow("radius 2") << IDC_RADIUS << "2" << 2.0;
    QTest::newRow("radius 1e9") << IDC_RADIUS << "1e9" << 1e9;
    QTest::newRow("radius 1000000000") << IDC_RADIUS << "1000000000" << 1e9;
    // Intensity has no upper limit, so an overflowing text is saved as infinity, unlike the same
    // text in Radius.
    QTest::newRow("intensity 1e999") << IDC_INTENSITY << "1e999" << infinity;
    QTest::newRow("maxiter 4") << IDC_MAXITER << "4" << 4.0;
    QTest::newRow("maxiter 32767") << IDC_MAXITER << "32767" << 32767.0;
    // The value wraps at 32 bits before the range is checked: 4294967300 - 4294967296 = 4, which
    // is just allowed.
    QTest::newRow("maxiter 4294967300") << IDC_MAXITER << "4294967300" << 4.0;
    QTest::newRow("maxiter 12.9") << IDC_MAXITER << "12.9" << 12.0;
    QTest::newRow("maxiter blank, plus, 50, word") << IDC_MAXITER << " +50 words" << 50.0;
}

void PotentialDlgTest::savedValues()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(double, value);

    ShowDialog();
    SetField(*m_dialog, field, text);
    // Passing true saves from the fields into the members.
    QVERIFY(m_dialog->UpdateData(true));

    // The dialog is itself a ParameterSet, so its saved values can be read through this reference.
    const ParameterSet& saved = *m_dialog;
    double actual = 0;
    switch (field) {
    case IDC_TOP: actual = saved.m_top; break;
    case IDC_RADIUS: actual = saved.m_radius; break;
    case IDC_INTENSITY: actual = saved.m_intensity; break;
    case IDC_MAXITER: actual = saved.m_maxIter; break;
    // A row for another field needs a case above, or it fails here instead of comparing with 0.
    default: QFAIL("no member for this field");
    }
    QCOMPARE(actual, value);
    // -0.0 and 0.0 compare as equal, so the sign of "-0" needs a check of its own.
    QCOMPARE(std::signbit(actual), std::signbit(value));
}

void PotentialDlgTest::exchangeThatThrowsIsReportedWithoutMovingTheFocus()
{
    ExhaustedDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    Edit(dialog, IDC_TOP)->setText("1.5");
    // The focus is put on a field other than Top, the one being exchanged when the error comes, so
    // that an unwanted move would be noticed.
    Edit(dialog, IDC_RADIUS)->setFocus();
    BoxAnswerer answerer;
    QVERIFY(!dialog.UpdateData(true));
    QCOMPARE(answerer.seen.size(), std::size_t{1});
    QCOMPARE(answerer.seen[0].text, QStringLiteral("Internal application error."));
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Warning);
    // The step before the exception has already stored its value, and it stays.
    QCOMPARE(dialog.m_top, 1.5);
    QCOMPARE(FocusedId(dialog), IDC_RADIUS);
}

void PotentialDlgTest::failureSavesEarlierFieldsOnly()
{
    ShowDialog();
    SetField(*m_dialog, IDC_TOP, "1");
    SetField(*m_dialog, IDC_BOTTOM, "-1");
    SetField(*m_dialog, IDC_ZR, " r");
    SetField(*m_dialog, IDC_CI, "");
    SetField(*m_dialog, IDC_RADIUS, "1");
    SetField(*m_dialog, IDC_MAXITER, "50");
    SetField(*m_dialog, IDC_INTENSITY, "7");
    BoxAnswerer answerer;
    QVERIFY(!m_dialog->UpdateData(true));

    const ParameterSet& saved = *m_dialog;
    QCOMPARE(saved.m_top, 1.0);
    QCOMPARE(saved.m_bottom, -1.0);
    QCOMPARE(saved.m_source[SourceZr], std::string(" r")); // exactly as typed
    QCOMPARE(saved.m_source[SourceCi], std::string());
    QCOMPARE(saved.m_radius, 1.0);                // out of range, but already taken
    QCOMPARE(saved.m_maxIter, std::uint32_t{96}); // after the failing step: untouched
    QCOMPARE(saved.m_intensity, 200.0);
    QCOMPARE(answerer.seen.size(), std::size_t{1});
}

void PotentialDlgTest::firstFailingStepOfTheExchangeWins()
{
    // Bottom comes after Radius in the tab order but before it in the exchange.
    ShowDialog();
    SetField(*m_dialog, IDC_BOTTOM, "b");
    SetField(*m_dialog, IDC_RADIUS, "1");
    BoxAnswerer answerer;
    // Enter triggers Calculate from the field. The exchange stops at Bottom, and Radius, though
    // also wrong, brings no second box.
    QTest::keyClick(m_dialog->focusWidget(), Qt::Key_Return);
    QCOMPARE(FocusedId(*m_dialog), IDC_BOTTOM);

    // With Bottom put right, the next attempt gets as far as Radius.
    SetField(*m_dialog, IDC_BOTTOM, "-2.1");
    QTest::keyClick(m_dialog->focusWidget(), Qt::Key_Return);
    QCOMPARE(FocusedId(*m_dialog), IDC_RADIUS);

    QCOMPARE(answerer.seen.size(), std::size_t{2});
    QCOMPARE(answerer.seen[0].text, QStringLiteral("Please enter a number."));
    QCOMPARE(answerer.seen[1].text, QStringLiteral("Please enter a number between 2 and 1000000000."));
}

void PotentialDlgTest::fieldsAreNeverRewritten()
{
    ShowDialog();
    MakePassesQuick();
    // Each text differs from what its value would look like if written back: 1000, 0 and 2.1.
    SetField(*m_dialog, IDC_RADIUS, "1e3");
    SetField(*m_dialog, IDC_ZR, " 0");
    SetField(*m_dialog, IDC_TOP, "2.10");
    QTest::mouseClick(Button(*m_dialog, IDOK), Qt::LeftButton);
    // Shows that the values were accepted and a pass ran; otherwise unchanged texts would prove
    // little.
    QVERIFY(!Canvas(*m_dialog)->Picture().isNull());
    QCOMPARE(Edit(*m_dialog, IDC_RADIUS)->text(), QStringLiteral("1e3"));
    QCOMPARE(Edit(*m_dialog, IDC_ZR)->text(), QStringLiteral(" 0"));
    QCOMPARE(Edit(*m_dialog, IDC_TOP)->text(), QStringLiteral("2.10"));
    QCOMPARE(m_dialog->m_radius, 1000.0);
}

void PotentialDlgTest::messageBoxConventions()
{
    ShowDialog();
    SetField(*m_dialog, IDC_RADIUS, "1");
    BoxAnswerer answerer;
    QTest::mouseClick(Button(*m_dialog, IDOK), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), std::size_t{1});
    const SeenBox& box = answerer.seen[0];
    // The executable's file name without folder and extension.
    QCOMPARE(box.title, QStringLiteral("potential_dlg_test"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttonCount, 1);
    QVERIFY(box.okOnly);
    // A box without the dialog as its parent could open elsewhere and would not be tied to it.
    QCOMPARE(box.parent, m_dialog.get());
    QVERIFY(box.modal);
}

void PotentialDlgTest::localeDoesNotChangeNumbers()
{
    // Meaningful under a comma-decimal locale; CTest runs it again under
    // LC_ALL=de_DE.UTF-8.
    const std::lconv* conventions = std::localeconv();
    // Qt and the C library keep separate locale settings, and both must use the comma for the test
    // to mean anything.
    if (QLocale().decimalPoint() != QStringLiteral(",") || std::string(conventions->decimal_point) != ",")
        QSKIP("needs a locale with a decimal comma (LC_ALL=de_DE.UTF-8)");

    ShowDialog();
    QCOMPARE(Edit(*m_dialog, IDC_TOP)->text(), QStringLiteral("2.1"));
    QCOMPARE(Edit(*m_dialog, IDC_RADIUS)->text(), QStringLiteral("1000"));
    SetField(*m_dialog, IDC_TOP, "2.5");
    // Even where the comma is the local decimal sign, it ends the number, so -1 is saved and not
    // -1.5.
    SetField(*m_dialog, IDC_LEFT, "-1,5");
    QVERIFY(m_dialog->UpdateData(true));
    QCOMPARE(m_dialog->m_top, 2.5);
    QCOMPARE(m_dialog->m_left, -1.0);
}

void PotentialDlgTest::commandKeys_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("calculates");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Enter in Top") << IDC_TOP << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
    QTest::newRow("keypad Enter in Radius")
        << IDC_RADIUS << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false;
    QTest::newRow("Enter in Bottom") << IDC_BOTTOM << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Enter on Calculate") << IDOK << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Alt+A") << IDC_ZI << int(Qt::Key_A) << int(Qt::AltModifier) << true << false;
    QTest::newRow("Enter on Close") << IDCANCEL << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true;
    QTest::newRow("Escape") << IDC_TOP << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << true;
    QTest::newRow("Alt+C") << IDC_CI << int(Qt::Key_C) << int(Qt::AltModifier) << false << true;
}

void PotentialDlgTest::commandKeys()
{
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, calculates);
    QFETCH(bool, closes);

    ShowDialog();
    MakePassesQuick();
    m_dialog->GetDlgItem(focus)->setFocus(Qt::OtherFocusReason);
    PassCounter passes(*m_dialog);
    // Closing is seen as `rejected`, whether it comes from Escape, the mnemonic or the button.
    QSignalSpy rejected(m_dialog.get(), &QDialog::rejected);
    QTest::keyClick(m_dialog->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(passes.started, calculates ? 1 : 0);
    // A picture exists exactly when the key started a pass, as the dialog is new for each row.
    QCOMPARE(!Canvas(*m_dialog)->Picture().isNull(), calculates);
    QCOMPARE(rejected.count(), closes ? 1 : 0);
    QCOMPARE(m_dialog->isVisible(), !closes);
}

void PotentialDlgTest::labelMnemonicsFocusTheirField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("field");
    QTest::newRow("Alt+T") << int(Qt::Key_T) << IDC_TOP;
    QTest::newRow("Alt+L") << int(Qt::Key_L) << IDC_LEFT;
    QTest::newRow("Alt+R") << int(Qt::Key_R) << IDC_RIGHT;
    QTest::newRow("Alt+B") << int(Qt::Key_B) << IDC_BOTTOM;
}

void PotentialDlgTest::labelMnemonicsFocusTheirField()
{
    QFETCH(int, key);
    QFETCH(int, field);
    ShowDialog();
    // Intensity is none of the expected targets, so a key that does nothing cannot pass.
    m_dialog->GetDlgItem(IDC_INTENSITY)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_dialog->focusWidget(), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(FocusedId(*m_dialog), field);
}

void PotentialDlgTest::helpKey()
{
    ShowDialog();
    BoxAnswerer answerer;
    QTest::keyClick(Edit(*m_dialog, IDC_CR), Qt::Key_F1);
    QCOMPARE(answerer.seen.size(), std::size_t{1});
    QCOMPARE(answerer.seen[0].text, QStringLiteral("Failed to launch help."));
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Warning);
    QVERIFY(m_dialog->isVisible());
}

void PotentialDlgTest::helpDuringAPassWaitsForItsEnd()
{
    ShowDialog();
    BoxAnswerer answerer;
    // Queued before the pass starts, so the pass comes across it at its first look at the input.
    QueueKey(m_dialog.get(), Qt::Key_F1, Qt::NoModifier);
    m_dialog->accept();
    // F1 does not stop the pass, and no box opens while it runs.
    const QImage& picture = Canvas(*m_dialog)->Picture();
    // Passes draw from the top down, so a drawn last row shows that this one ran to the end.
    QVERIFY(!RowsAre(picture, picture.height() - 1, picture.height(), Nothing));
    QVERIFY(answerer.seen.empty());
    // Back in the event loop the held-back help command runs; the macro keeps that loop going
    // until the box has been answered.
    QTRY_COMPARE(answerer.seen.size(), std::size_t{1});
    QCOMPARE(answerer.seen[0].text, QStringLiteral("Failed to launch help."));
}

void PotentialDlgTest::renderedPictureEqualsCore()
{
    // Also run with QT_SCALE_FACTOR=2, where the picture has twice the
    // canvas's size in each direction.
    ShowDialog();
    QTest::mouseClick(Button(*m_dialog, IDOK), Qt::LeftButton);
    CanvasWidget* canvas = Canvas(*m_dialog);
    const QImage& picture = canvas->Picture();
    const QSize expectedSize = (QSizeF(canvas->size()) * canvas->devicePixelRatioF()).toSize();
    QCOMPARE(picture.size(), expectedSize);
    // The fields were left as they opened, so a default ParameterSet describes the same picture.
    const auto levels = CoreLevels(ParameterSet{}, picture.size());
    QCOMPARE(RowsDiffering(picture, levels, 0, picture.height()), QList<int>{});
    QVERIFY(!m_dialog->IsRunning());
}

void PotentialDlgTest::canvasRepaintKeepsThePicture()
{
    ShowDialog();
    MakePassesQuick();
    QTest::mouseClick(Button(*m_dialog, IDOK), Qt::LeftButton);
    CanvasWidget* canvas = Canvas(*m_dialog);
    // Both images are brought to one format first, as QImage's comparison should depend on the
    // pixels and not on how each is stored.
    const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, canvas->Picture().convertToFormat(QImage::Format_ARGB32));
}

void PotentialDlgTest::calculateStopsAtTheBandEnd()
{
    ShowDialog();
    CanvasWidget* canvas = Canvas(*m_dialog);
    // A first picture that is white everywhere: intensity 0.
    SetField(*m_dialog, IDC_INTENSITY, "0");
    m_dialog->accept();
    // The white picture gives rows that the stopped pass leaves alone a known colour.
    QVERIFY(RowsAre(canvas->Picture(), 0, canvas->Picture().height(), White));

    // A click on Calculate waits in the queue while the next pass runs.
    SetField(*m_dialog, IDC_INTENSITY, "200");
    PassCounter passes(*m_dialog);
    QueueClick(Button(*m_dialog, IDOK));
    m_dialog->accept();

    const QImage& picture = canvas->Picture();
    const auto levels = CoreLevels(ParameterSet{}, picture.size());
    // The queued click only stops the running pass; it does not begin another.
    QCOMPARE(passes.started, 1);
    // Makes sure that enough rows lie below the first band for the checks after it to mean
    // something.
    QVERIFY(picture.height() > 2 * BandRows);
    QCOMPARE(RowsDiffering(picture, levels, 0, BandRows), QList<int>{});
    QVERIFY(RowsAre(picture, BandRows, picture.height(), White)); // the previous picture below

    // The next Calculate starts again at the top and runs to the end.
    m_dialog->accept();
    QCOMPARE(RowsDiffering(picture, levels, 0, picture.height()), QList<int>{});
}

void PotentialDlgTest::keysArriveAtTheBandEnd_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier);
}

void PotentialDlgTest::keysArriveAtTheBandEnd()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ShowDialog();
    QueueKey(m_dialog.get(), key, Qt::KeyboardModifiers(modifiers));
    m_dialog->accept();
    const QImage& picture = Canvas(*m_dialog)->Picture();
    // The last row of the first band is drawn, so the pass finished its band before it obeyed the
    // key.
    QVERIFY(!RowsAre(picture, BandRows - 1, BandRows, Nothing));
    // On a new dialog no earlier picture lies beneath, so rows not reached are still transparent.
    QVERIFY(RowsAre(picture, BandRows, picture.height(), Nothing));
}

void PotentialDlgTest::secondQueuedClickStartsAFreshPass()
{
    ShowDialog();
    PassCounter passes(*m_dialog);
    QueueClick(Button(*m_dialog, IDOK)); // stops the pass at its first band end
    QueueClick(Button(*m_dialog, IDOK)); // must wait for it to return
    m_dialog->accept();
    const QImage& picture = Canvas(*m_dialog)->Picture();
    QVERIFY(RowsAre(picture, BandRows, picture.height(), Nothing));

    // The second click is handled while this waits. The new pass runs inside that handling, so by
    // the time the count is seen as 2 the pass has returned and its picture is complete.
    QTRY_COMPARE(passes.started, 2);
    QCOMPARE(passes.depth, 0);
    // The second pass began after the first had left the stack, not within it.
    QCOMPARE(passes.maxDepth, 1);
    const auto levels = CoreLevels(ParameterSet{}, picture.size());
    QCOMPARE(RowsDiffering(picture, levels, 0, picture.height()), QList<int>{});
}

void PotentialDlgTest::calculateWhileDrainingIsDeferred()
{
    // Two Calculate commands at the same look at the input: the first stops
    // the pass, the second arrives while the stopped pass is still on the
    // stack and must run after it as a fresh pass.
    ShowDialog();
    PassCounter passes(*m_dialog);
    // The timer fires when the pass lets other events through, so both commands arrive while that
    // pass is running.
    QTimer::singleShot(0, m_dialog.get(), [this] {
        m_dialog->accept();
        m_dialog->accept();
    });
    m_dialog->accept();
    const QImage& picture = Canvas(*m_dialog)->Picture();
    QVERIFY(RowsAre(picture, BandRows, picture.height(), Nothing));

    // The first inner command is used up by stopping the pass, so only the outer call and the
    // second inner one count as starts.
    QTRY_COMPARE(passes.started, 2);
    QCOMPARE(passes.maxDepth, 1);
    const auto levels = CoreLevels(ParameterSet{}, picture.size());
    QCOMPARE(RowsDiffering(picture, levels, 0, picture.height()), QList<int>{});
}

void PotentialDlgTest::closeDuringAPassEndsItPromptly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close button") << "close";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Alt+C") << "alt+c";
    QTest::newRow("close request") << "request";
}

void PotentialDlgTest::closeDuringAPassEndsItPromptly()
{
    QFETCH(QString, how);
    // The modal run is what the program lives in: when it returns, the
    // program ends. The command is queued before the pass starts, so the pass
    // sees it at its first look at the input.
    QTimer::singleShot(0, m_dialog.get(), [this, how] {
        // The dialog is shown by `DoModal` below, so the wait for its window belongs inside the
        // timer's function, which runs in the modal loop.
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
        if (how == "close")
            QueueClick(Button(*m_dialog, IDCANCEL));
        else if (how == "escape")
            QueueKey(m_dialog.get(), Qt::Key_Escape, Qt::NoModifier);
        else if (how == "alt+c")
            QueueKey(m_dialog.get(), Qt::Key_C, Qt::AltModifier);
        else
            QCoreApplication::postEvent(m_dialog->windowHandle(), new QCloseEvent);
        // The pass runs within the modal loop and must stop early for the queued command to close
        // the dialog.
        m_dialog->accept();
    });
    // Blocks until the dialog is closed; the timer set above does its work during this call.
    const int result = m_dialog->DoModal();

    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!m_dialog->IsRunning());
    const QImage& picture = Canvas(*m_dialog)->Picture();
    // Exactly one band was drawn: its last row has content and the rows below have none, so the
    // close did not wait for the whole picture.
    QVERIFY(!RowsAre(picture, BandRows - 1, BandRows, Nothing));
    QVERIFY(RowsAre(picture, BandRows, picture.height(), Nothing));
}

// Creates the application object the widgets need. The generated file included after it supplies
// the meta-object code for the test class, which is declared in a source file and not in a header.
QTEST_MAIN(PotentialDlgTest)
#include "potential_dlg_test.moc"
