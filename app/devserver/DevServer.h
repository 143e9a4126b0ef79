#pragma once
// A loopback peer kit for tests and `make run`: game-server TCP peers that read the "tgw_l7_forward"
// preamble and client frames and answer with server frames, and an HTTP endpoint that checks signed
// queries. Everything listens on 127.0.0.1 (or ::1); port 0 picks a free port.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Zentho::devserver {

// One client frame as the peer received it.
struct ClientFrame {
    uint8_t byCmd = 0;
    uint8_t byParam = 0;
    std::vector<uint8_t> body;
};

// Server-to-client frame bytes: header (2 + body) | flags, byParam, byCmd, body.
std::vector<uint8_t> ServerFrame(uint8_t byCmd, uint8_t byParam, const std::vector<uint8_t>& body,
                                 uint32_t headerFlags = 0);

// Cuts one client's byte stream into its "tgw_l7_forward" preamble (up to "\r\n\r\n") and its frames.
// Used by one serving thread. Bytes are searched once: the preamble search looks only at new bytes.
class ClientStream {
  public:
    static constexpr size_t kMaxPreamble = 4096;
    static constexpr uint32_t kMaxFrame = 1u << 24;

    // Appends received bytes. False once the stream is broken (a preamble longer than kMaxPreamble, a
    // frame length below 2 or above kMaxFrame); what was complete before the fault can still be taken.
    bool Feed(const uint8_t* data, size_t size);
    std::optional<std::string> TakePreamble();
    std::vector<ClientFrame> TakeFrames();
    bool broken() const { return broken_; }

  private:
    void CutFrames();

    std::vector<uint8_t> buf_;
    size_t pos_ = 0;       // first unread byte of buf_
    size_t searched_ = 0;  // preamble bytes already searched for the end mark
    bool preambleDone_ = false;
    bool broken_ = false;
    std::optional<std::string> preamble_;
    std::vector<ClientFrame> frames_;
};

class Connection;

// A game-server peer (login or gateway). The handler answers each client frame with raw bytes to send back
// (usually ServerFrame(...) pieces); it runs on the connection's thread.
class GamePeer {
  public:
    using Handler = std::function<std::vector<uint8_t>(Connection&, const ClientFrame&)>;

    explicit GamePeer(std::string host = "127.0.0.1");
    ~GamePeer();
    // Binds and starts accepting; returns the port (the chosen one for port 0), 0 on failure.
    uint16_t Listen(uint16_t port = 0);
    void Stop();
    void SetHandler(Handler h);
    uint16_t port() const { return port_; }

    // What arrived, across connections, for tests.
    std::vector<std::string> Preambles() const;
    std::vector<ClientFrame> Frames() const;
    // Waits until `n` frames arrived; false on time-out (a hang guard, generous for a loaded machine).
    bool WaitFrames(size_t n, int timeoutMs = 60000) const;
    // Waits (bounded) until `n` connections were accepted in all, open or finished.
    bool WaitConnections(size_t n, int timeoutMs = 60000) const;
    // Connections open right now: a finished one is closed and its thread reaped.
    size_t ConnectionCount() const;
    // Sends bytes to every open connection (pushes, fault injection).
    void Broadcast(const std::vector<uint8_t>& bytes);
    // Closes every open connection.
    void CloseAll();

  private:
    friend class Connection;
    void AcceptLoop();
    void Serve(std::shared_ptr<Connection> c);
    // Joins the serving threads that have ended.
    void Reap();

    std::string host_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    Handler handler_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> preambles_;
    std::vector<ClientFrame> frames_;
    std::vector<std::shared_ptr<Connection>> connections_;  // open ones
    size_t accepted_ = 0;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> finished_;  // serving threads that have ended, not yet joined
};

// One accepted client. Close only shuts the socket down (waking its serving thread); the descriptor is
// closed with the last owner, so no thread ever uses a descriptor number the kernel has handed out again.
class Connection {
  public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection();
    bool Send(const std::vector<uint8_t>& bytes);
    void Close();
    bool closed() const { return closed_; }
    int fd() const { return fd_; }

  private:
    std::mutex writeLock_;
    const int fd_;
    std::atomic<bool> closed_{false};
};

// The default script: a version check (1,1) is answered with the same version, a login request (1,2)
// with stServerReturnLoginSuccessCmd naming `gatewayPort`, and the gateway logon (1,5) with the time
// message (2,1) when the catalogue has one.
GamePeer::Handler DefaultHandler(uint16_t gatewayPort);
// The steady push a running game sees between its own requests: the game-time command (2, 1) carrying
// `serial` as its game time, so a client can tell a lost or repeated push.
std::vector<uint8_t> GameTimeFrame(uint64_t serial);

// HTTP endpoint: GET /sign answers {"errcode":0,...} when the query's "sign" is the MD5 of the rest of the
// query + "&key=" + key, and {"errcode":1,...} otherwise; GET /echo returns the query; GET /slow?ms=N
// answers after N ms (at most 2 s).
//
// GET /serverlist answers the URL-list JSON naming this peer's own CDN ("http://127.0.0.1:<port>/cdn" and
// the CDN number) when the signature checks (a peer without a key takes unsigned queries), else errcode 1.
// With ServeCdn, GET /cdn<N>/appres/<platform>/release/data/<path> serves the files of a folder (Range
// requests too); fault switches make one file answer 404, stall after half its body (the connection stays
// open and silent until the client closes it or the server stops), cut its body short or send one wrong
// byte. ServePack adds the PC resource pack.
class HttpPeer {
  public:
    enum class Fault { None, NotFound, Stall, Cut, WrongBytes };

    explicit HttpPeer(std::string signKey);
    ~HttpPeer();
    uint16_t Listen(uint16_t port = 0);
    void Stop();
    uint16_t port() const { return port_; }

    void ServeCdn(std::string folder, int cdnNum = 1);
    // Serves the PC resource pack at "/pack" (the URL list's "other_url"): GET /pack.txt answers
    // "<MD5 of the file>,<entry count>", HEAD and GET /pack.zip the file with "Content-Length" and Range.
    // With `cutFirst` the first GET of the zip ends after half of what it asked for. False when the file
    // is no readable zip archive.
    bool ServePack(const std::string& zipPath, bool cutFirst = false);
    // The "Range" header of every GET of the pack so far ("" for none).
    std::vector<std::string> PackRanges() const;
    // `path` is relative to the data folder ("ver_data.dat", "ab/abcdef..."). None clears it.
    void SetFault(const std::string& path, Fault fault);
    // Requests for CDN files so far, and for one path.
    size_t CdnRequests() const;
    size_t CdnRequests(const std::string& path) const;
    // Before Listen: keeps each connection open between requests, as a real CDN does (Stop then waits up to
    // about a second for an idle one). `newConnectionDelayMs` holds back the first request of every new
    // connection, the cost of a handshake over a real network.
    void KeepConnections(int newConnectionDelayMs = 0);
    // Connections that sent at least one request so far.
    size_t Connections() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    uint16_t port_ = 0;
};

}  // namespace Zentho::devserver
