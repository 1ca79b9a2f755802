#pragma once
// A widget given its control name: tests, the translator and saved layouts find controls by these
// names, so every form names what it builds the one way.
#include <QString>

namespace ui {

template <typename W>
W* Named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace ui
