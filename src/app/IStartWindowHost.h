#pragma once

class QWidget;

// What the application object needs of the start window. There is at most
// one; showing it while it exists only brings it to the front.
class IStartWindowHost {
public:
    virtual ~IStartWindowHost() = default;
    // Shows the start window. A new one rebuilds the working state.
    virtual void showStartWindow() = 0;
    // Closes the start window when it is open (not a request to quit).
    virtual void closeStartWindow() = 0;
    virtual bool isStartWindowOpen() const = 0;
    virtual QWidget* startWindowWidget() const = 0;
};
