#pragma once

#include "app/toolkit/CommandButton.h"
#include "app/toolkit/HScrollBar.h"
#include "app/toolkit/TextBox.h"
#include "app/main-window/frmInput.h"
#include "FakeDesktop.h"
#include "ScrollBarParts.h"

#include <QTest>

#include <memory>

namespace orvanta::test {

// The main window on the fake desktop, driven with the keyboard and the mouse.
struct WindowDriver {
    std::unique_ptr<FakeDesktop> desktop = std::make_unique<FakeDesktop>();
    std::unique_ptr<frmInput> window = std::make_unique<frmInput>(*desktop);

    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Replaces the box's text by typing, as a user would.
    static void type(TextBox* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    void enter(const QString& diameter, const QString& depth)
    {
        type(window->txtDiameter(), diameter);
        type(window->txtDepth(), depth);
    }

    void clickCalculate() { QTest::mouseClick(window->btnCalculate(), Qt::LeftButton); }

    // Before the first run the segment bar is disabled; its value can still be set, and
    // with the boxes empty that only updates the segment count.
    void calculate(const QString& diameter, const QString& depth, int segments = 8)
    {
        if (window->hscSegments()->Value() != segments) {
            type(window->txtDiameter(), QString());
            window->hscSegments()->setValue(segments);
        }
        enter(diameter, depth);
        clickCalculate();
    }

    // A point of the widget, in the window's coordinates, moved to with no button held.
    void hover(QWidget* over, QPoint local)
    {
        QTest::mouseMove(window.get(), over->mapTo(window.get(), local));
    }

    static QRect barPart(HScrollBar* bar, QStyle::SubControl part) { return scrollBarPart(bar, part); }

    // A spot of the widget's own surface that none of its visible children covers.
    static QPoint bareSpot(QWidget* widget)
    {
        const QRect inside = widget->rect().adjusted(2, 2, -2, -2);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                bool covered = false;
                for (QObject* o : widget->children()) {
                    auto* child = qobject_cast<QWidget*>(o);
                    if (child && child->isVisible() && !child->isWindow()
                        && child->geometry().adjusted(-1, -1, 1, 1).contains(x, y))
                        covered = true;
                }
                if (!covered) return {x, y};
            }
        }
        return {-1, -1};
    }
};

}  // namespace orvanta::test
