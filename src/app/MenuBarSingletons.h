#pragma once

#include <QCoreApplication>

// The bars hold widgets, which must go before the application object does:
// each single instance is deleted by a post routine of the application.
template <class Bar> Bar& menuBarSingleInstance(Bar*& slot) {
    if (!slot) {
        // Stored only once the constructor has completed.
        Bar* bar = new Bar();
        slot = bar;
        static bool registered = false;
        if (!registered) {
            registered = true;
            static Bar** where = &slot;
            qAddPostRoutine([] {
                delete *where;
                *where = nullptr;
            });
        }
    }
    return *slot;
}
