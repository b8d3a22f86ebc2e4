#include "ui/potential_dlg.h"

#include "ui/app_icon.h"
#include "ui/canvas_widget.h"
#include "ui/dialog_font.h"
#include "ui/dialog_push_button.h"
#include "ui/dialog_template.h"
#include "fields/data_exchange.h"
#include "ui/field_controls.h"
#include "ui/frame_extents.h"
#include "ui/line_edit_fields.h"
#include "ui/message_box.h"
#include "ui/utf8_text.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <exception>

namespace potential::ui {
namespace {

bool IsTabStop(ControlKind kind)
{
    return kind == ControlKind::Edit || kind == ControlKind::PushButton;
}

} // namespace

CPotentialDlg::CPotentialDlg(QWidget* parent) : QDialog(parent), m_input(*this), m_host(*this, m_input), m_pass(m_host)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(FromUtf8(DialogCaption));
    setFont(DialogFont());
    m_baseUnits = BaseUnitsOf(font());
    setFixedSize(HorizontalUnitsToPixels(DialogWidthUnits, m_baseUnits),
                 VerticalUnitsToPixels(DialogHeightUnits, m_baseUnits));
    CreateControls();
    m_icon = ApplicationIcon();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &CPotentialDlg::OnHelp);
}

CPotentialDlg::~CPotentialDlg() = default;

void CPotentialDlg::CreateControls()
{
    QWidget* previous = nullptr;
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : DialogControls) {
        const QString text = FromUtf8(control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::Edit: widget = new QLineEdit(this); break;
        case ControlKind::Label: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // A label's mnemonic moves the focus to the field it names, which
            // stands just before it in the template.
            if (text.contains(QLatin1Char('&')))
                label->setBuddy(previous);
            widget = label;
            break;
        }
        case ControlKind::PushButton: {
            auto* button = new DialogPushButton(text, this);
            button->setAutoDefault(true);
            if (control.id == DefaultButtonId) {
                button->setDefault(true);
                connect(button, &QPushButton::clicked, this, &CPotentialDlg::accept);
            } else {
                connect(button, &QPushButton::clicked, this, &CPotentialDlg::reject);
            }
            widget = button;
            break;
        }
        case ControlKind::Canvas: widget = new CanvasWidget(this); break;
        }
        const PixelRect rect = DialogRectToPixels(control.x, control.y, control.width, control.height, m_baseUnits);
        widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
        if (control.id != NoControlId)
            m_controls.emplace(control.id, widget);
        if (IsTabStop(control.kind)) {
            if (previousTabStop)
                setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        }
        previous = widget;
    }
}

QWidget* CPotentialDlg::GetDlgItem(int controlId) const
{
    const auto found = m_controls.find(controlId);
    return found == m_controls.end() ? nullptr : found->second;
}

void CPotentialDlg::setVisible(bool visible)
{
    if (visible && !m_initialised) {
        m_initialised = true;
        create(); // the native window knows the frame the centring must include
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CPotentialDlg::OnInitDialog()
{
    UpdateData(false);
    setWindowIcon(m_icon);
    CentreOnPrimaryScreen();
    // The first tab stop of the template takes the focus.
    for (const ControlTemplate& control : DialogControls) {
        if (IsTabStop(control.kind)) {
            GetDlgItem(control.id)->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

void CPotentialDlg::CentreOnPrimaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window is not shown yet, so its window manager has not framed it:
    // the frame is asked of it beforehand, and the window placed once, frame
    // and all. Without a window manager there is no frame.
    QMargins margins;
    if (const QWindow* window = windowHandle())
        margins = AnnouncedFrameExtents(*window).value_or(window->frameMargins());
    const QSize frame = size().grownBy(margins);
    const WindowOrigin origin =
        CentredOrigin({area.x(), area.y(), area.width(), area.height()}, frame.width(), frame.height());
    // Before the window is shown this is where the window manager puts the
    // frame's top-left corner.
    move(origin.x, origin.y);
}

bool CPotentialDlg::UpdateData(bool saveAndValidate)
{
    LineEditFields edits([this](int controlId) { return qobject_cast<QLineEdit*>(GetDlgItem(controlId)); });
    fields::DataExchange exchange(edits, saveAndValidate);
    try {
        DoDataExchange(exchange);
    } catch (const std::exception&) {
        // Copying a text can run out of memory; the exchange ends where it
        // was, the user is told, and the focus stays where it is.
        ShowMessageBox(this, FromUtf8(InternalErrorMessage));
        return false;
    }
    const auto& failure = exchange.Failure();
    if (!failure)
        return true;
    ShowMessageBox(this, QString::fromStdString(failure->message));
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(ControlOf(failure->field)))) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
    return false;
}

void CPotentialDlg::DoDataExchange(fields::DataExchange& exchange)
{
    fields::ExchangeParameters(exchange, *this);
}

void CPotentialDlg::accept()
{
    OnOK();
}

void CPotentialDlg::OnOK()
{
    if (m_pass.IsRunning()) {
        m_pass.OnCalculate(); // stops it at its next row
        return;
    }
    if (m_passOnStack) {
        // A stopped pass is still draining its input: start afresh once it
        // has returned, never inside it.
        m_calculateDeferred = true;
        return;
    }
    {
        const QScopedValueRollback onStack(m_passOnStack, true);
        emit calculationStarted();
        m_pass.OnCalculate();
        emit calculationFinished();
    }
    AfterPass();
}

void CPotentialDlg::done(int result)
{
    m_pass.Stop();
    QDialog::done(result);
}

void CPotentialDlg::OnHelp()
{
    // No message box while a pass runs: the request waits until it returns.
    if (m_passOnStack) {
        m_helpDeferred = true;
        return;
    }
    ShowMessageBox(this, FromUtf8(HelpFailedMessage));
}

void CPotentialDlg::AfterPass()
{
    const bool help = std::exchange(m_helpDeferred, false);
    const bool calculate = std::exchange(m_calculateDeferred, false);
    if (!isVisible())
        return; // closed during the pass: nothing more is served
    if (help)
        QMetaObject::invokeMethod(this, &CPotentialDlg::OnHelp, Qt::QueuedConnection);
    if (calculate)
        QMetaObject::invokeMethod(this, &CPotentialDlg::OnOK, Qt::QueuedConnection);
    if (m_input.HasHeld())
        QMetaObject::invokeMethod(this, &CPotentialDlg::ReplayHeldInput, Qt::QueuedConnection);
}

void CPotentialDlg::ReplayHeldInput()
{
    // Input held by a pass that has stopped goes out in its order; a pass that
    // starts meanwhile takes the rest through its own pumping.
    while (!m_passOnStack && m_input.HasHeld())
        m_input.DeliverOne();
}

} // namespace potential::ui
