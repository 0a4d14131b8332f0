// TARNIK_WSJTX=[host:]port: the running system takes the QSOs WSJT-X and JTDX report over UDP
// into the log. The port is polled at the console's idle moments (a few datagrams at a time,
// so a flood never holds up the keyboard). On the entry screen a QSO is registered at once
// behind the operator's form and named on row 25; while a screen that holds the log is open
// the QSOs wait in memory and are registered when it ends; on the main menu and on screens
// that do not hold the log they are registered at once.
#pragma once

#include <memory>

namespace tarnik {

struct AppState;

// For one session: opens the port TARNIK_WSJTX names (nothing when it is unset or empty) and
// hooks the feed under the console's idle moments; the destructor unhooks it and closes the
// port.
class WsjtxSession {
public:
    explicit WsjtxSession(AppState& state);
    ~WsjtxSession();
    WsjtxSession(const WsjtxSession&) = delete;
    WsjtxSession& operator=(const WsjtxSession&) = delete;

    struct Run;  // the port, the feed and the hook of this session

private:
    std::unique_ptr<Run> run_;
};

// The operator quits: the reports that came in since the last idle moment are registered
// before the files close (a write error is thrown as FatalError).
void register_last_reports(AppState& state);

// Around one screen of the main menu (the code of its dispatch entry): while it is open, the
// reported QSOs wait unless the screen does not hold the log; ended() registers them when the
// screen has returned (a write error is thrown as FatalError, as for a typed QSO). A screen
// left by an error leaves them to the menu's idle moments. Nothing when no feed runs.
class WsjtxScreenScope {
public:
    WsjtxScreenScope(AppState& state, int code);
    ~WsjtxScreenScope();
    void ended();
    WsjtxScreenScope(const WsjtxScreenScope&) = delete;
    WsjtxScreenScope& operator=(const WsjtxScreenScope&) = delete;

private:
    AppState& state_;
};

}  // namespace tarnik
