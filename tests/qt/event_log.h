/*
 * Turns the events a window raises into short strings such as "control 4", so a test can compare a
 * whole sequence at once. The window calls a sink that appends to a list, with nothing filtered or
 * merged, so a surplus event shows too.
 */
#pragma once
// Collects what a MainWindow raises, written out so comparisons read well.
#include <QString>
#include <QTest>
#include <string>
#include <vector>

#include "app/platform.h"
#include "app/qt/main_window.h"

namespace blokaro::test {

inline QString describe(const Event& event) {
    if (const auto* c = std::get_if<ControlEvent>(&event))
        return QStringLiteral("control %1").arg(numberOf(c->control));
    if (const auto* m = std::get_if<MenuEvent>(&event)) return QStringLiteral("menu %1").arg(numberOf(m->command));
    if (const auto* d = std::get_if<DropEvent>(&event))
        return QStringLiteral("drop ") + QString::fromLatin1(d->names.data(), static_cast<qsizetype>(d->names.size()));
    if (const auto* f = std::get_if<FrameStepEvent>(&event)) return QStringLiteral("frame %1").arg(f->step);
    if (const auto* j = std::get_if<ClipFramesEvent>(&event)) return QStringLiteral("clip frames %1").arg(j->job);
    // What matched no branch reads as "close", so a new event type needs its own branch above.
    return QStringLiteral("close");
}

struct EventLog {
    std::vector<Event> events;

    MainWindow::EventSink sink() {
        return [this](Event e) { events.push_back(std::move(e)); };
    }
    QStringList described() const {
        QStringList lines;
        for (const Event& e : events) lines << describe(e);
        return lines;
    }
};

// A window that logs what it raises; not shown until a test shows it.
struct LoggedWindow {
    // Must stay before the window: the sink holds this log's address, so the log is built first
    // and destroyed last.
    EventLog log;
    MainWindow window{log.sink()};
};

inline bool shownAndExposed(MainWindow& window) {
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

}  // namespace blokaro::test
