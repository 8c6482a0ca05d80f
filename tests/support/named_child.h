#pragma once
// The widget of one objectName below `root`, failing the test (and giving null) when there is none.

#include <gtest/gtest.h>

#include <QLatin1String>
#include <QObject>

namespace corvid::test {

template <typename T>
T* NamedChild(const QObject& root, const char* name) {
    T* child = root.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

}  // namespace corvid::test
