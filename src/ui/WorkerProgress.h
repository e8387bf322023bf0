// A worker thread's progress as a window shows it: the share done, in steps,
// handed to the window's thread by queued calls, each step once; and stop
// once the work is cancelled. The plot window's read and the loop panel's
// analysis report through it to the same progress bar.
#pragma once

#include "Progress.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace quillon::ui {

inline constexpr int kProgressSteps = 1000;

// `show` runs on `receiver`'s thread with 0..kProgressSteps; `cancelled`
// must outlive the callback.
inline Progress WorkerProgress(
    QObject* receiver, std::function<void(int)> show, const std::atomic<bool>& cancelled)
{
    auto shown = std::make_shared<int>(-1);
    return [receiver, show = std::move(show), &cancelled, shown](std::uint64_t done, std::uint64_t total) {
        if (total > 0) {
            const int value = static_cast<int>(std::min(done, total) * kProgressSteps / total);
            if (value != *shown) {
                *shown = value;
                QMetaObject::invokeMethod(
                    receiver, [show, value] { show(value); }, Qt::QueuedConnection);
            }
        }
        return !cancelled.load();
    };
}

} // namespace quillon::ui
