#pragma once
// The game server on this machine: slots-server started as a child process on 127.0.0.1 (a
// free port) with its SQLite file in the player's data directory, so that the ranking and the
// jackpot work with no set-up. It is stopped with the game, and ends by itself if the game dies.
#include <sys/types.h>

#include <string>

namespace slots::desktop {

class EmbeddedServer {
public:
    EmbeddedServer() = default;
    ~EmbeddedServer() { Stop(); }
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // The server program: $SLOTS_SERVER_BIN, else the one built with the game.
    static std::string DefaultProgram();

    // Starts `program` with its database at `dbFile` and waits (at most `timeoutMs`) until it
    // listens. False, with the reason in *error, when it cannot start.
    bool Start(const std::string& program, const std::string& dbFile, int timeoutMs, std::string* error);
    // Stops the server (SIGTERM, then SIGKILL after 3 s); nothing when it is not running.
    void Stop();

    bool running() const { return pid_ > 0; }
    // "http://127.0.0.1:PORT" once started.
    const std::string& url() const { return url_; }

private:
    pid_t pid_ = -1;
    std::string url_;
};

}  // namespace slots::desktop
