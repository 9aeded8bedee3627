/*
 * Keeps one cloud account signed in: a refresh token held in the secret store, and a short-lived
 * ID token held only in memory. Sign-in polls a callable function until the pairing is approved,
 * then exchanges the custom token it gets for a token pair and looks up the profile; only after
 * the credential is written does it publish anything. `token` returns the cached ID token, or
 * makes every caller wait on one shared refresh; `callable` and `firestore` send that token as the
 * bearer. A generation counter is raised by each sign-in, sign-out and destruction, and every
 * coroutine checks it after its awaits to learn whether it was superseded.
 */
#include "app/cloud/firebase_session.h"

#include <QCoroTimer>
#include <QTimer>

#include "core/cloud_messages.h"
#include "core/cloud_protocol.h"
#include "core/native_error.h"
#include "platform/secret_store.h"

namespace sayloom {

namespace {

using platform::SecretStoreError;

// A refresh the token service refused: the refresh token was revoked or is invalid.
bool refreshRefused(const std::exception_ptr& error) {
  // With no error the refresh succeeded, so nothing was refused.
  if (!error) {
    return false;
  }
  // Rethrowing is the only way to look at the type an exception_ptr holds.
  try {
    std::rethrow_exception(error);
  } catch (const NativeError& native) {
    // Only 400 and 401 count as a refusal. Any other status, or a non-HTTP failure, is treated as
    // passing, so the session outlives it.
    return native.isHttpStatus({400, 401});
  } catch (...) {
    return false;
  }
}

// Waits `delay`, or less when `stop` is signalled, which throws Cancelled.
QCoro::Task<void> sleepFor(std::chrono::milliseconds delay, std::stop_token stop) {
  QTimer timer;
  timer.setSingleShot(true);
  // A stop callback runs on whichever thread requests the stop. The restart is therefore queued to
  // the timer's own thread, and `start(0)` makes the pending await end at once.
  const std::stop_callback wake(stop, [&timer] {
    QMetaObject::invokeMethod(
        &timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
  });
  timer.start(delay);
  co_await timer;
  // An expired delay and a wake both end the await in the same way, so only the stop state tells
  // them apart.
  if (stop.stop_requested()) {
    throw Cancelled();
  }
}

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

// Uses the network manager from the options when one is given, or else owns one. `m_http` binds to
// `*m_ownNetwork`, so that member must be set up first.
FirebaseSession::FirebaseSession(platform::SecretStore& store, CloudEndpoints endpoints, Options options,
                                 QObject* parent)
    : QObject(parent),
      m_store(store),
      m_endpoints(std::move(endpoints)),
      m_options(std::move(options)),
      m_ownNetwork(m_options.network == nullptr ? std::make_unique<QNetworkAccessManager>() : nullptr),
      m_http(m_options.network != nullptr ? *m_options.network : *m_ownNetwork, m_options.requestTimeout) {}

FirebaseSession::~FirebaseSession() {
  ++m_generation;  // a refresh that ends during the cancel below leaves the session alone
  // Because the generation was already raised, the cancelled refresh returns without resetting
  // `m_refresh` or signing out.
  if (m_refresh) {
    m_refresh->handle.cancel();
  }
}

std::optional<FirebaseProfile> FirebaseSession::profile() const {
  if (!m_stored) {
    return std::nullopt;
  }
  return m_stored->profile;
}

QString FirebaseSession::userId() const { return m_stored ? text(m_stored->profile.userId) : QString(); }
QString FirebaseSession::email() const { return m_stored ? text(m_stored->profile.email) : QString(); }
QString FirebaseSession::displayName() const {
  return m_stored ? text(m_stored->profile.displayName) : QString();
}

void FirebaseSession::setStored(std::optional<StoredCredential> credential) {
  // Only profiles are compared. A refresh that just rotates the refresh token for the same profile
  // leaves `changed` false and emits no signal.
  const bool changed = profile() != (credential ? std::optional(credential->profile) : std::nullopt);
  m_stored = std::move(credential);
  if (changed) {
    emit profileChanged();
  }
}

void FirebaseSession::setSignedIn(StoredCredential credential, std::string idToken) {
  m_idToken = std::move(idToken);
  // The expiry is an estimate from the local clock plus the fixed `tokenLifetime`. The server's
  // answer is not consulted.
  m_expiresAt = m_options.now() + tokenLifetime;
  setStored(std::move(credential));
}

// Publishes the stored profile without an ID token and without raising the generation. The first
// `token()` call then refreshes, unless a token is already cached.
QCoro::Task<std::optional<FirebaseProfile>> FirebaseSession::restore() {
  const std::optional<std::string> secret = co_await readSecret();
  if (!secret) {
    co_return std::nullopt;
  }
  StoredCredential credential = decodeCredential(*secret);
  FirebaseProfile profile = credential.profile;
  setStored(std::move(credential));
  co_return profile;
}

QCoro::Task<FirebaseProfile> FirebaseSession::signIn(std::string pairingID, std::stop_token stop) {
  // Taking a new generation makes any older sign-in or running refresh see itself superseded at
  // its next check.
  const std::uint64_t generation = ++m_generation;
  // The deadline uses the monotonic clock, so a change to the wall clock cannot stretch or cut the
  // pairing window.
  const auto deadline = m_options.monotonic() + m_options.pairingTimeout;
  std::string customToken;
  // Each round checks the deadline and the stop, then sleeps before it claims. With a 120 s
  // timeout and a 2 s poll that allows at most about 60 claims, and fewer when each call is slow.
  while (customToken.empty()) {
    if (m_options.monotonic() > deadline) {
      throw NativeError::message(messages::pairingExpired);
    }
    if (stop.stop_requested()) {
      throw Cancelled();
    }
    co_await sleepFor(m_options.pairingPoll, stop);
    if (m_generation != generation) {
      throw Cancelled();  // a sign-out or a newer sign-in took over
    }
    try {
      nlohmann::json claim = {{"uuid", pairingID}};
      const nlohmann::json result =
          co_await callFunction("claimDesktopPairing", std::move(claim), std::nullopt, stop);
      // An answer without a custom token reads as empty, and the loop goes on.
      customToken = CloudProtocol::readCustomToken(result).value_or("");
    } catch (const NativeError& error) {
      if (!error.isHttpStatus({400, 404, 409})) {
        throw;  // only "not approved yet" keeps polling
      }
    }
  }

  // (Bodies are named outside the co_await expressions: GCC 12 mishandles braced temporaries there.)
  nlohmann::json exchangeBody = {{"token", customToken}, {"returnSecureToken", true}};
  // Swaps the custom token for an ID and refresh token pair. The lookup below then reads the
  // profile with the new ID token.
  const nlohmann::json exchange = co_await m_http.request(m_endpoints.identity("signInWithCustomToken"),
                                                          std::move(exchangeBody), std::nullopt, stop);
  CloudProtocol::TokenPair tokens = CloudProtocol::readCustomTokenSignIn(exchange);
  nlohmann::json lookupBody = {{"idToken", tokens.idToken}};
  const nlohmann::json lookup =
      co_await m_http.request(m_endpoints.identity("lookup"), std::move(lookupBody), std::nullopt, stop);
  FirebaseProfile profile = CloudProtocol::readAccountLookup(lookup);
  // This check comes after both network calls and before anything is stored, so a cancelled or
  // superseded sign-in writes nothing.
  if (stop.stop_requested() || m_generation != generation) {
    throw Cancelled();
  }

  StoredCredential credential{profile, std::move(tokens.refreshToken)};
  // The secret is written before the state is published, so a signed-in session is already
  // persisted. If the write throws, the session stays as it was.
  co_await writeSecret(credential);
  if (m_generation != generation) {
    throw Cancelled();  // signed out while writing: the sign-out's delete runs after the write
  }
  setSignedIn(std::move(credential), std::move(tokens.idToken));
  co_return profile;
}

QCoro::Task<void> FirebaseSession::signOut() {
  // The generation is raised first, so a refresh that ends during the await below leaves the
  // session alone. The in-memory state is cleared before the only await, so callers see the user
  // signed out even when the delete throws.
  ++m_generation;
  if (m_refresh) {
    m_refresh->handle.cancel();
    m_refresh.reset();
  }
  m_idToken.reset();
  // Setting the minimum time point makes the cache check in `token()` fail until the next sign-in.
  m_expiresAt = std::chrono::system_clock::time_point::min();
  setStored(std::nullopt);
  co_await removeSecret();
}

QCoro::Task<std::string> FirebaseSession::token(std::optional<std::string> expectedUID) {
  // This throws `wrongAccount` both when nobody is signed in and when the caller expects a
  // different user.
  if (!m_stored || (expectedUID && *expectedUID != m_stored->profile.userId)) {
    throw NativeError::message(messages::wrongAccount);
  }
  // (Copies: QCoro's Task moves from any lvalue that is co_returned.)
  if (m_idToken && m_expiresAt > m_options.now() + tokenMargin) {
    // The cache is used only while more than `tokenMargin` remains before the estimated expiry.
    co_return std::string(*m_idToken);
  }
  // Concurrent callers share one `Refresh`. The first one creates it and attaches `runRefresh`;
  // later callers find `m_refresh` and wait on the same handle, so several callers cause one
  // network refresh.
  std::shared_ptr<Refresh> refresh = m_refresh;
  if (!refresh) {
    refresh = std::make_shared<Refresh>();
    m_refresh = refresh;
    refresh->handle.attach(runRefresh(refresh, *m_stored, m_generation));
  }
  co_await refresh->handle.waitForEnd();
  // Every waiter gets the same token or the same exception.
  if (refresh->error) {
    std::rethrow_exception(refresh->error);
  }
  co_return std::string(refresh->token);
}

// Stores the outcome in the shared `Refresh` instead of throwing, because several awaiters read
// it.
QCoro::Task<void> FirebaseSession::runRefresh(std::shared_ptr<Refresh> refresh, StoredCredential credential,
                                              std::uint64_t generation) {
  try {
    refresh->token = co_await refreshToken(std::move(credential), generation, refresh->handle.token());
  } catch (...) {
    refresh->error = std::current_exception();
  }
  if (m_generation != generation) {
    co_return;  // a sign-out already dropped this refresh
  }
  // Clearing `m_refresh` lets the next expiry start a new refresh. Waiters still hold this
  // `Refresh` through their shared_ptr.
  m_refresh.reset();
  // A refused refresh signs the user out. Waiters still get the refusal, unless the sign-out
  // itself throws, in which case they get that error.
  if (refreshRefused(refresh->error)) {
    try {
      co_await signOut();
    } catch (...) {
      refresh->error = std::current_exception();
    }
  }
}

// Posts the form-encoded refresh request. The answer's refresh token replaces the old one and is
// written back before the new ID token is published.
QCoro::Task<std::string> FirebaseSession::refreshToken(StoredCredential credential, std::uint64_t generation,
                                                       std::stop_token stop) {
  QNetworkRequest request =
      CloudHttp::prepare(m_endpoints.token(), std::nullopt, "application/x-www-form-urlencoded");
  const QByteArray form = QByteArray::fromStdString(CloudProtocol::refreshForm(credential.refreshToken));
  const nlohmann::json answer = co_await m_http.send(std::move(request), "POST", form, stop);
  CloudProtocol::TokenPair tokens = CloudProtocol::readTokenRefresh(answer);
  // This check sits between the network answer and the write, so a superseded refresh never writes
  // the store.
  if (m_generation != generation) {
    throw Cancelled();
  }
  credential.refreshToken = std::move(tokens.refreshToken);
  co_await writeSecret(credential);
  if (m_generation != generation) {
    throw Cancelled();  // signed out while writing: the sign-out's delete runs after the write
  }
  // A copy is taken because `setSignedIn` consumes `tokens.idToken`.
  std::string idToken = tokens.idToken;
  setSignedIn(std::move(credential), std::move(tokens.idToken));
  co_return idToken;
}

QCoro::Task<nlohmann::json> FirebaseSession::callable(std::string name, nlohmann::json data,
                                                      bool authenticated,
                                                      std::optional<std::string> expectedUID,
                                                      std::stop_token stop) {
  std::optional<std::string> bearer;
  // Only authenticated calls ask for a token, which can throw `wrongAccount` before any request is
  // sent.
  if (authenticated) {
    bearer = co_await token(std::move(expectedUID));
  }
  co_return co_await callFunction(std::move(name), std::move(data), std::move(bearer), std::move(stop));
}

QCoro::Task<nlohmann::json> FirebaseSession::callFunction(std::string name, nlohmann::json data,
                                                          std::optional<std::string> bearer,
                                                          std::stop_token stop) {
  // The payload travels inside a "data" envelope, and `readCallable` unwraps the answer.
  nlohmann::json body = {{"data", std::move(data)}};
  const nlohmann::json answer =
      co_await m_http.request(m_endpoints.function(name), std::move(body), std::move(bearer), stop);
  co_return CloudProtocol::readCallable(answer);
}

QCoro::Task<nlohmann::json> FirebaseSession::firestore(std::string method, std::string path,
                                                       std::optional<nlohmann::json> body, std::string uid,
                                                       std::stop_token stop) {
  // Every document call is authenticated and bound to `uid`. The JSON content type and the dumped
  // body are sent only when a body is given; otherwise the body is empty.
  std::string bearer = co_await token(std::move(uid));
  QNetworkRequest request =
      CloudHttp::prepare(m_endpoints.document(path), std::move(bearer), body ? "application/json" : nullptr);
  const QByteArray bytes = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
  co_return co_await m_http.send(std::move(request), QByteArray::fromStdString(method), bytes,
                                 std::move(stop));
}

QCoro::Task<std::optional<std::string>> FirebaseSession::readSecret() {
  // The work captures only the store pointer and runs on `m_storeWorker`. A `SecretStoreError`
  // becomes a message error that keeps the store's code.
  platform::SecretStore* store = &m_store;
  auto work = [store] { return store->read(); };
  try {
    co_return co_await m_storeWorker.run(std::move(work));
  } catch (const SecretStoreError& error) {
    throw messages::secretReadFailed(error.code());
  }
}

QCoro::Task<void> FirebaseSession::writeSecret(const StoredCredential& credential) {
  platform::SecretStore* store = &m_store;
  // The credential is encoded on the calling thread, so the work carries only the encoded string.
  auto work = [store, secret = encodeCredential(credential)] { store->write(secret); };
  try {
    co_await m_storeWorker.run(std::move(work));
  } catch (const SecretStoreError& error) {
    throw messages::secretWriteFailed(error.code());
  }
}

QCoro::Task<void> FirebaseSession::removeSecret() {
  platform::SecretStore* store = &m_store;
  auto work = [store] { store->remove(); };
  try {
    co_await m_storeWorker.run(std::move(work));
  } catch (const SecretStoreError& error) {
    throw messages::secretDeleteFailed(error.code());
  }
}

}  // namespace sayloom
