// The Windows program's application object: prepares the common controls and runs the main
// dialog.
#pragma once

namespace sortiebook {

class CHangarApp {
  public:
    // The application is named after its program file; nothing is given here.
    CHangarApp() = default;
    CHangarApp(const CHangarApp&) = delete;
    CHangarApp& operator=(const CHangarApp&) = delete;

    // Runs the main dialog modally until OK or Cancel closes it. Always false: there is no
    // message loop of the application's own to enter afterwards.
    bool StartApplication();
};

}  // namespace sortiebook
