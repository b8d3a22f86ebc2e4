#include "ui/input_queue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

using potential::ui::InputQueue;

namespace {

void QueueKeyTo(QWindow* window, int key, const QString& text)
{
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void DeliverAll(InputQueue& queue)
{
    while (queue.HasHeld())
        queue.DeliverOne();
}

// A window with one field that has the keyboard.
struct FieldWindow {
    FieldWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        window.show();
        field->setFocus();
    }
    QWidget window;
    QLineEdit* field = nullptr;
};

// A window with two buttons side by side, apart from each other.
struct ButtonWindow {
    ButtonWindow()
    {
        window.resize(300, 100);
        first = new QPushButton(QStringLiteral("First"), &window);
        first->setGeometry(10, 10, 100, 30);
        second = new QPushButton(QStringLiteral("Second"), &window);
        second->setGeometry(190, 10, 100, 30);
        window.show();
    }
    QPoint Centre(const QPushButton* button) const { return button->geometry().center(); }
    QWidget window;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
};

} // namespace

// The peek-and-pump layer a render pass relies on: waiting input for the
// dialog is seen without being handled, and handed out one event at a time in
// its order; everything else keeps flowing.
class InputQueueTest : public QObject {
    Q_OBJECT

private slots:
    void waitingInputIsSeenButNotHandled()
    {
        FieldWindow dialog;
        QVERIFY(QTest::qWaitForWindowActive(&dialog.window));
        InputQueue queue(dialog.window);
        QVERIFY(!queue.Collect());

        QueueKeyTo(dialog.window.windowHandle(), Qt::Key_A, "a");
        QueueKeyTo(dialog.window.windowHandle(), Qt::Key_B, "b");
        QVERIFY(queue.Collect());
        QVERIFY(queue.Collect()); // looking again takes nothing away
        QCOMPARE(dialog.field->text(), QString());

        queue.DeliverOne(); // the press of "a"
        QCOMPARE(dialog.field->text(), QStringLiteral("a"));
        DeliverAll(queue);
        QCOMPARE(dialog.field->text(), QStringLiteral("ab"));
        QVERIFY(!queue.Collect());
    }

    void otherEventsFlowWhileLooking()
    {
        FieldWindow dialog;
        FieldWindow other;
        QVERIFY(QTest::qWaitForWindowExposed(&other.window));
        InputQueue queue(dialog.window);

        bool timerRan = false;
        QTimer::singleShot(0, &dialog.window, [&] { timerRan = true; });
        QueueKeyTo(other.window.windowHandle(), Qt::Key_X, "x");
        QVERIFY(!queue.Collect());
        QVERIFY(timerRan);
        QCOMPARE(other.field->text(), QStringLiteral("x")); // not the dialog's input
    }

    void laterInputWaitsBehindHeldInput()
    {
        FieldWindow dialog;
        QVERIFY(QTest::qWaitForWindowActive(&dialog.window));
        InputQueue queue(dialog.window);
        QueueKeyTo(dialog.window.windowHandle(), Qt::Key_A, "a");
        QVERIFY(queue.Collect());

        // Arrives after the pass has looked, before the held input went out.
        QTest::keyClick(dialog.field, Qt::Key_B);
        QCOMPARE(dialog.field->text(), QString());
        DeliverAll(queue);
        QCOMPARE(dialog.field->text(), QStringLiteral("ab"));

        // Once nothing is held, input goes straight through again.
        QTest::keyClick(dialog.field, Qt::Key_C);
        QCOMPARE(dialog.field->text(), QStringLiteral("abc"));
    }

    void heldPressKeepsItsPlaceWhileThePointerMovesOn()
    {
        // Qt keeps one record of the pointer and lets each mouse event share
        // it, so the next event the window system reports rewrites the
        // positions of one that is still held.
        ButtonWindow dialog;
        QVERIFY(QTest::qWaitForWindowExposed(&dialog.window));
        QWindow* window = dialog.window.windowHandle();
        QSignalSpy clicked(dialog.first, &QPushButton::clicked);
        InputQueue queue(dialog.window);

        // A press on the first button arrives while the pass looks.
        QTimer::singleShot(
            0, window, [&] { QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, dialog.Centre(dialog.first)); });
        QVERIFY(queue.Collect());
        // The pointer wanders over the second button and comes back to release.
        QTest::mouseMove(window, dialog.Centre(dialog.second));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, dialog.Centre(dialog.first));
        QCOMPARE(clicked.count(), 0);

        DeliverAll(queue);
        QCOMPARE(clicked.count(), 1);
    }

    void inputForADeletedControlIsDropped()
    {
        FieldWindow dialog;
        QVERIFY(QTest::qWaitForWindowActive(&dialog.window));
        InputQueue queue(dialog.window);
        QCoreApplication::postEvent(dialog.field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        QVERIFY(queue.Collect());
        delete dialog.field;
        dialog.field = nullptr;
        queue.DeliverOne();
        QVERIFY(!queue.HasHeld());
    }
};

QTEST_MAIN(InputQueueTest)
#include "input_queue_test.moc"
