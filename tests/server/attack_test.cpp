// The classic attacks on an HTTP server, scaled down: tricklers and silent crowds past their
// deadlines, a trickled TLS handshake, a flood of headers, a request for thousands of byte ranges,
// pipelined requests, framing that two parsers could read differently, too many connections,
// and a stop while clients misbehave. Each test asserts what the server guarantees (a connection
// past its deadline is closed, a head over a limit is refused before it ends, a refusal changes
// nothing, every pipelined request is answered in order), never how fast this machine is.
// Abusers connect from their own loopback addresses (127.0.0.0/8), so that the per-address
// limit does not hide what is under test; the observer comes from 127.0.0.1.

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game_client.h"
#include "http/connection_limiter.h"
#include "raw_connection.h"
#include "tls_cert.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;

const std::string kHead = "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n";

std::string JackpotRequest(const std::string& add, const std::string& extra = "") {
  const std::string body = "name=Game&add=" + add + "&isJackpot=False";
  return kHead + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Pool(ServerProcess& server) { return Jackpot(*server.Client(), "Game", "0", false); }

// Sends `bytes` one at a time to every connection in turn, `pace` apart, and returns how many
// each got out before the server closed it (bytes.size() for one never closed).
std::vector<std::size_t> Trickle(std::vector<std::unique_ptr<RawConnection>>& connections, const std::string& bytes,
                                 std::chrono::milliseconds pace) {
  std::vector<std::size_t> sent(connections.size(), 0);
  std::vector<bool> closed(connections.size(), false);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bool any = false;
    for (std::size_t c = 0; c < connections.size(); ++c) {
      if (closed[c]) continue;
      // Closed when the server said something and hung up, or the send fails.
      if (!connections[c]->Silent() || !connections[c]->Send(bytes.substr(i, 1))) {
        closed[c] = true;
        continue;
      }
      sent[c] = i + 1;
      any = true;
    }
    if (!any) break;
    std::this_thread::sleep_for(pace);
  }
  return sent;
}

std::vector<std::unique_ptr<RawConnection>> Crowd(int port, int count, int first_address) {
  std::vector<std::unique_ptr<RawConnection>> crowd;
  for (int i = 0; i < count; ++i) {
    crowd.push_back(std::make_unique<RawConnection>(port, "127.0.2." + std::to_string(first_address + i % 50)));
  }
  return crowd;
}

TEST(Attack, TricklersAndSilentConnectionsAreClosedAtTheirDeadlineWhileOthersAreServed) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db", "--head-timeout", "1", "--keep-alive-timeout", "1"});
  auto silent = Crowd(server.port(), 100, 1);
  auto tricklers = Crowd(server.port(), 100, 100);
  // A head that would take 40 s at this pace: only the head deadline can end it.
  const std::string head = JackpotRequest("1");
  std::thread observer([&] {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Pool(server), "10000000") << "another client waits";
  });
  const auto sent = Trickle(tricklers, head, 200ms);
  observer.join();
  for (std::size_t c = 0; c < sent.size(); ++c) {
    EXPECT_LT(sent[c], head.size()) << "trickler " << c << " was never cut off";
  }
  for (auto& c : silent) EXPECT_TRUE(c->ClosedByServer());
  EXPECT_EQ(Pool(server), "10000000") << "nothing trickled counted";
}

TEST(Attack, ATrickledTlsHandshakeIsCutAtTheHeadDeadline) {
  const TempDir dir;
  WriteSelfSignedCertificate(dir.path() + "/c.pem", dir.path() + "/k.pem");
  ServerProcess server({"--db", dir.path() + "/s.db", "--tls-cert", dir.path() + "/c.pem", "--tls-key",
                        dir.path() + "/k.pem", "--head-timeout", "1", "--client-timeout", "300"});
  // The start of a TLS record holding a ClientHello of 512 bytes, a byte every 100 ms.
  std::string hello = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03";
  hello.resize(517, '\x01');
  auto tricklers = Crowd(server.port(), 20, 1);
  const auto sent = Trickle(tricklers, hello, 100ms);
  for (std::size_t c = 0; c < sent.size(); ++c) EXPECT_LT(sent[c], hello.size()) << "handshake " << c;
}

// Whether a TLS client offering only `version` (and, for TLS 1.2, only `ciphers`) gets through.
bool TlsHandshakeSucceeds(int port, int version, const char* ciphers) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_security_level(ctx, 0);  // let the client offer what the server must refuse
  SSL_CTX_set_min_proto_version(ctx, version);
  SSL_CTX_set_max_proto_version(ctx, version);
  if (ciphers) SSL_CTX_set_cipher_list(ctx, ciphers);
  RawConnection tcp(port);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, tcp.fd());
  const bool ok = SSL_connect(ssl) == 1;
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  return ok;
}

TEST(Attack, TlsOffersVersion13AndFor12OnlyForwardSecretAeadSuites) {
  const TempDir dir;
  WriteSelfSignedCertificate(dir.path() + "/c.pem", dir.path() + "/k.pem");
  ServerProcess server({"--db", dir.path() + "/s.db", "--tls-cert", dir.path() + "/c.pem", "--tls-key",
                        dir.path() + "/k.pem"});
  struct Case {
    int version;
    const char* ciphers;
    bool accepted;
  };
  // The test certificate has an EC key: the suites are the ECDSA ones, and the key exchanges
  // without forward secrecy are the ones a server with an RSA key would have offered.
  for (const Case& c : std::vector<Case>{{TLS1_3_VERSION, nullptr, true},
                                         {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", true},
                                         {TLS1_2_VERSION, "ECDHE-ECDSA-AES256-GCM-SHA384", true},
                                         {TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", true},
                                         {TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-SHA", false},  // no forward secrecy
                                         {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA", false},  // CBC with SHA-1
                                         {TLS1_2_VERSION, "ECDHE-ECDSA-AES256-SHA384", false},  // CBC
                                         {TLS1_2_VERSION, "ECDH-ECDSA-AES128-GCM-SHA256:DHE-RSA-AES128-GCM-SHA256", false},
                                         {TLS1_1_VERSION, nullptr, false},
                                         {TLS1_VERSION, nullptr, false}}) {
    EXPECT_EQ(TlsHandshakeSucceeds(server.port(), c.version, c.ciphers), c.accepted)
        << std::hex << c.version << " " << (c.ciphers ? c.ciphers : "");
  }
}

TEST(Attack, AHeaderFloodIsRefusedAtTheLimitBeforeTheHeadEnds) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db"});
  const auto headers = [](int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "X-" + std::to_string(i) + ": y\r\n";
    return lines;
  };
  // 100 header lines in all (the three of the request itself among them) pass; one more does not.
  {
    RawConnection at_limit(server.port(), "127.0.3.1");
    ASSERT_TRUE(at_limit.Send(JackpotRequest("1", headers(97))));
    const auto replies = at_limit.ReadReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], (std::pair<int, std::string>{200, "10000001"}));
  }
  {
    RawConnection over(server.port(), "127.0.3.2");
    ASSERT_TRUE(over.Send(JackpotRequest("1", headers(98))));
    const auto replies = over.ReadReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, 431);
  }
  // A head that never ends: refused as soon as it crosses 16 KiB, while the flood goes on.
  {
    RawConnection flood(server.port(), "127.0.3.3");
    ASSERT_TRUE(flood.Send(kHead));
    std::size_t sent = kHead.size();
    while (flood.Silent() && sent < 4 * 1024 * 1024) {
      if (!flood.Send("X-Flood: 1\r\n")) break;
      sent += 12;
    }
    EXPECT_FALSE(flood.Silent()) << "no answer to " << sent << " bytes of head";
    const auto replies = flood.ReadReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, 431);
  }
  EXPECT_EQ(Pool(server), "10000001") << "only the request within the limits counted";
}

TEST(Attack, AnAvatarIsSentAtMostOnceAReplyWhateverRangesAreAsked) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db"});
  ASSERT_EQ(UploadAvatar(*server.Client(), "Game", "dev", MakeJpeg(64, 48))->body, "Done");
  const std::string picture = server.Client()->Get("/SLOTs/PHP/avatars/Game/dev.jpg")->body;  // as stored
  ASSERT_GT(picture.size(), 10u);
  const auto get = [&](const std::string& range) {
    RawConnection c(server.port(), "127.0.3.4");
    EXPECT_TRUE(c.Send("GET /SLOTs/PHP/avatars/Game/dev.jpg HTTP/1.1\r\nHost: x\r\nRange: " + range + "\r\n\r\n"));
    const auto replies = c.ReadReplies(1);
    return replies.empty() ? std::pair<int, std::string>{-1, ""} : replies[0];
  };
  std::string many = "bytes=0-";
  for (int i = 1; i < 2700; ++i) many += ",0-";
  EXPECT_EQ(get(many), (std::pair<int, std::string>{200, picture})) << "many ranges: the picture once";
  EXPECT_EQ(get("bytes=0-9"), (std::pair<int, std::string>{206, picture.substr(0, 10)}));
  EXPECT_EQ(get("bytes=-4"), (std::pair<int, std::string>{206, picture.substr(picture.size() - 4)}));
  EXPECT_EQ(get("bytes=10-"), (std::pair<int, std::string>{206, picture.substr(10)}));
  EXPECT_EQ(get("bytes=" + std::to_string(picture.size()) + "-").first, 416);
  EXPECT_EQ(get("lines=0-9"), (std::pair<int, std::string>{200, picture})) << "an unknown unit is ignored";
}

TEST(Attack, EveryPipelinedRequestIsAnsweredInOrder) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db"});
  RawConnection c(server.port(), "127.0.3.5");
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_TRUE(c.Send(burst));
  const auto health = c.ReadReplies(100);
  ASSERT_EQ(health.size(), 100u);
  for (const auto& reply : health) EXPECT_EQ(reply, (std::pair<int, std::string>{200, "ok"}));
  // Three contributions in one write: each is answered, with the pool after it, and all count.
  ASSERT_TRUE(c.Send(JackpotRequest("1") + JackpotRequest("2") + JackpotRequest("3")));
  const auto adds = c.ReadReplies(3);
  ASSERT_EQ(adds.size(), 3u);
  EXPECT_EQ(adds[0].second, "10000001");
  EXPECT_EQ(adds[1].second, "10000003");
  EXPECT_EQ(adds[2].second, "10000006");
  EXPECT_EQ(Pool(server), "10000006");
}

TEST(Attack, FramingThatParsersCouldReadDifferentlyIsRefusedAndChangesNothing) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db"});
  const std::string body = "name=Game&add=5&isJackpot=False";  // 31 bytes
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string start = "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\nHost: x\r\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"two different lengths", start + form + "Content-Length: 31\r\nContent-Length: 5\r\n\r\n" + body},
      {"the same length twice", start + form + "Content-Length: 31\r\nContent-Length: 31\r\n\r\n" + body},
      {"a list of lengths", start + form + "Content-Length: 31, 31\r\n\r\n" + body},
      {"a signed length", start + form + "Content-Length: +31\r\n\r\n" + body},
      {"a length and chunks", start + form + "Content-Length: 31\r\nTransfer-Encoding: chunked\r\n\r\n1f\r\n" + body +
                                  "\r\n0\r\n\r\n"},
      {"a chunk without its CRLF", start + form + "Transfer-Encoding: chunked\r\n\r\n1f\r\n" + body + "0\r\n\r\n"},
      {"a coding beside chunked", start + form + "Transfer-Encoding: gzip, chunked\r\n\r\n1f\r\n" + body + "\r\n0\r\n\r\n"},
      {"a header line without a colon", start + form + "Content-Length 31\r\n\r\n" + body},
      {"a bare CR", start + form + "X-A: 1\rContent-Length: 31\r\n\r\n" + body},
      {"a bare LF", start + form + "X-A: 1\nContent-Length: 31\r\n\r\n" + body},
      {"a folded header line", start + form + "X-A: 1\r\n 2\r\nContent-Length: 31\r\n\r\n" + body},
      {"a space before the colon", start + form + "Content-Length : 31\r\n\r\n" + body},
      {"a control character", start + form + "X-A: 1\x01\r\nContent-Length: 31\r\n\r\n" + body},
      {"two content types", start + form + form + "Content-Length: 31\r\n\r\n" + body},
      {"no Host", "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\n" + form + "Content-Length: 31\r\n\r\n" + body},
      {"two Hosts", start + "Host: y\r\n" + form + "Content-Length: 31\r\n\r\n" + body},
      {"a bad escape in the path", "GET /SLOTs/PHP/avatars/Game/%zz.jpg HTTP/1.1\r\nHost: x\r\n\r\n"},
  };
  for (const auto& [name, request] : cases) {
    SCOPED_TRACE(name);
    RawConnection c(server.port(), "127.0.3.6");
    ASSERT_TRUE(c.Send(request + JackpotRequest("7")));  // a second request after it: never read
    const auto replies = c.ReadReplies(2);
    ASSERT_GE(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, 400) << replies[0].second;
    EXPECT_EQ(replies.size(), 1u) << "the bytes after a refused head are never read as a request";
    EXPECT_EQ(Pool(server), "10000000");
  }
  {
    // Well framed, but not the form it claims to be: refused by the endpoint.
    RawConnection c(server.port(), "127.0.3.6");
    ASSERT_TRUE(c.Send(start + "Content-Type: application/x-www-form-urlencodedX\r\nContent-Length: 31\r\n\r\n" + body));
    EXPECT_EQ(c.ReadReplies(1).at(0).first, 400);
    EXPECT_EQ(Pool(server), "10000000");
  }
  // The well-formed forms of the same requests pass.
  RawConnection c(server.port(), "127.0.3.7");
  ASSERT_TRUE(c.Send(start + form + "Transfer-Encoding: chunked\r\n\r\n1f\r\n" + body + "\r\n0\r\n\r\n" + start +
                     "Content-Type: Application/X-WWW-Form-URLEncoded; charset=UTF-8\r\nContent-Length: 31\r\n\r\n" +
                     body));
  const auto replies = c.ReadReplies(2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], (std::pair<int, std::string>{200, "10000005"}));
  EXPECT_EQ(replies[1], (std::pair<int, std::string>{200, "10000010"}));
}

TEST(Attack, ConnectionsAreLimitedInAllAndPerClientAddress) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db", "--max-connections", "12", "--max-connections-per-address",
                        "5", "--head-timeout", "300", "--keep-alive-timeout", "300", "--client-timeout", "300"});
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 5; ++i) held.push_back(std::make_unique<RawConnection>(server.port(), "127.0.4.1"));
  // A served request shows that the server has taken in every connection made before it.
  RawConnection probe(server.port(), "127.0.4.9");
  ASSERT_TRUE(probe.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_EQ(probe.ReadReplies(1).size(), 1u);
  RawConnection sixth(server.port(), "127.0.4.1");
  EXPECT_TRUE(sixth.ClosedByServer()) << "a sixth connection from one address";
  for (auto& c : held) EXPECT_TRUE(c->Silent()) << "the five are kept";
  RawConnection other(server.port(), "127.0.4.2");
  ASSERT_TRUE(other.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(other.ReadReplies(1).size(), 1u) << "another address is served";
  // 5 + probe + other: five more fill the server; the next is refused whatever its address.
  for (int i = 0; i < 5; ++i) held.push_back(std::make_unique<RawConnection>(server.port(), "127.0.4." + std::to_string(10 + i)));
  RawConnection last(server.port(), "127.0.4.20");
  ASSERT_TRUE(last.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto refused = last.ReadReplies(1);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].first, 503);
  // Room again once some go.
  held.resize(3);
  for (int attempt = 0;; ++attempt) {
    RawConnection again(server.port(), "127.0.4.21");
    if (again.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n") && again.ReadReplies(1).at(0).first == 200) break;
    ASSERT_LT(attempt, 500) << "closed connections are not given back";
    std::this_thread::sleep_for(10ms);  // the server may not have seen the closes yet
  }
}

TEST(Attack, ClientsAreCountedPerIpv4AddressAndPerIpv6Network) {
  using server::http::ClientKey;
  EXPECT_EQ(ClientKey("2001:db8:1:2::1"), ClientKey("2001:db8:1:2:ffff:ffff:ffff:ffff"));
  EXPECT_NE(ClientKey("2001:db8:1:2::1"), ClientKey("2001:db8:1:3::1"));
  EXPECT_EQ(ClientKey("::ffff:192.0.2.7"), ClientKey("192.0.2.7"));
  EXPECT_NE(ClientKey("192.0.2.7"), ClientKey("192.0.2.8"));
  EXPECT_NE(ClientKey("::1"), ClientKey("127.0.0.1"));
}

TEST(Attack, SigtermStopsAcceptingAtOnceFinishesTheRequestInProgressAndEndsDespiteTricklers) {
  const TempDir dir;
  const std::vector<std::string> args{"--db", dir.path() + "/s.db", "--client-timeout", "300", "--head-timeout", "300",
                                      "--body-timeout", "300", "--stop-timeout", "300"};
  auto server = std::make_unique<ServerProcess>(args);
  const int port = server->port();
  auto tricklers = Crowd(port, 20, 1);
  for (auto& t : tricklers) ASSERT_TRUE(t->Send("POST /SLOTs/PHP/jack"));
  // A contribution whose body is half sent when the stop comes.
  const std::string request = JackpotRequest("45");
  RawConnection uploading(port, "127.0.3.8");
  ASSERT_TRUE(uploading.Send(request.substr(0, request.size() - 10)));
  ASSERT_EQ(Pool(*server), "10000000");  // (all of the above taken in before this is answered)
  const auto before = std::chrono::steady_clock::now();
  ::kill(server->pid(), SIGTERM);
  // Refused connections show that the listening socket is closed; the stop waits for nothing.
  for (int attempt = 0;; ++attempt) {
    try {
      RawConnection late(port, "127.0.3.9");
    } catch (const std::runtime_error&) {
      break;
    }
    ASSERT_LT(attempt, 1000) << "still accepting";
    std::this_thread::sleep_for(5ms);
  }
  for (auto& t : tricklers) EXPECT_TRUE(t->ClosedByServer()) << "a trickler holds up the stop";
  ASSERT_TRUE(uploading.Send(request.substr(request.size() - 10)));
  const auto replies = uploading.ReadReplies(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], (std::pair<int, std::string>{200, "10000045"}));
  EXPECT_TRUE(uploading.ClosedByServer());
  EXPECT_EQ(server->Terminate(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 60s) << "far within --stop-timeout";
  server = std::make_unique<ServerProcess>(args);
  EXPECT_EQ(Pool(*server), "10000045") << "the answered contribution is kept";
}

}  // namespace
}  // namespace server_test
