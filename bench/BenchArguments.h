#pragma once

#include <QString>
#include <algorithm>

// The benchmark's argument at index as a whole number, at least `least`;
// `fallback` when it is not given.
inline int benchArgument(int argc, char** argv, int index, int fallback, int least) {
    return argc > index ? std::max(least, QString::fromLocal8Bit(argv[index]).toInt()) : fallback;
}
