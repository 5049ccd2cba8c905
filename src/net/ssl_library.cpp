// OpenSSL's TLS library, loaded on first use (see rtl/lazy_library.h).
#pragma GCC visibility push(hidden)
#include <openssl/ssl.h>
#pragma GCC visibility pop

#include "rtl/lazy_library.h"

// Each row gives a routine's name, its parameter list in parentheses and, in the same order, the
// bare argument names for passing a call on; a routine without parameters has (void) and (). No
// row states a return type, so that has to come from the declaration in openssl/ssl.h, and the
// parameter types must agree with it. Setters that the header defines as macros need no row of
// their own: the protocol version and mode setters go through SSL_CTX_ctrl, and
// SSL_set_tlsext_host_name goes through SSL_ctrl. The X509 and ERR routines belong to libcrypto
// and have no place here.
#define VANTREL_SSL_ROUTINES(X)                                                                   \
  X(TLS_client_method, (void), ())                                                                \
  X(TLS_server_method, (void), ())                                                                \
  X(SSL_CTX_new, (const SSL_METHOD* m), (m))                                                      \
  X(SSL_CTX_free, (SSL_CTX * c), (c))                                                             \
  X(SSL_CTX_ctrl, (SSL_CTX * c, int cmd, long l, void* p), (c, cmd, l, p))                        \
  X(SSL_CTX_set_options, (SSL_CTX * c, uint64_t o), (c, o))                                       \
  X(SSL_CTX_set_security_level, (SSL_CTX * c, int l), (c, l))                                     \
  X(SSL_CTX_set_cipher_list, (SSL_CTX * c, const char* s), (c, s))                                \
  X(SSL_CTX_set_verify, (SSL_CTX * c, int m, SSL_verify_cb cb), (c, m, cb))                       \
  X(SSL_CTX_load_verify_locations, (SSL_CTX * c, const char* f, const char* p), (c, f, p))        \
  X(SSL_CTX_set_default_passwd_cb_userdata, (SSL_CTX * c, void* u), (c, u))                       \
  X(SSL_CTX_set_default_passwd_cb, (SSL_CTX * c, pem_password_cb * f), (c, f))                      \
  X(SSL_CTX_use_certificate_file, (SSL_CTX * c, const char* f, int t), (c, f, t))                 \
  X(SSL_CTX_use_PrivateKey_file, (SSL_CTX * c, const char* f, int t), (c, f, t))                  \
  X(SSL_new, (SSL_CTX * c), (c))                                                                  \
  X(SSL_free, (SSL * s), (s))                                                                     \
  X(SSL_ctrl, (SSL * s, int cmd, long l, void* p), (s, cmd, l, p))                                \
  X(SSL_set_fd, (SSL * s, int fd), (s, fd))                                                       \
  X(SSL_set1_host, (SSL * s, const char* h), (s, h))                                              \
  X(SSL_get0_param, (SSL * s), (s))                                                               \
  X(SSL_connect, (SSL * s), (s))                                                                  \
  X(SSL_accept, (SSL * s), (s))                                                                   \
  X(SSL_set_accept_state, (SSL * s), (s))                                                         \
  X(SSL_set_connect_state, (SSL * s), (s))                                                        \
  X(SSL_do_handshake, (SSL * s), (s))                                                             \
  X(SSL_read, (SSL * s, void* b, int n), (s, b, n))                                               \
  X(SSL_peek, (SSL * s, void* b, int n), (s, b, n))                                               \
  X(SSL_write, (SSL * s, const void* b, int n), (s, b, n))                                        \
  X(SSL_pending, (const SSL* s), (s))                                                             \
  X(SSL_want, (const SSL* s), (s))                                                                \
  X(SSL_get_error, (const SSL* s, int r), (s, r))                                                 \
  X(SSL_shutdown, (SSL * s), (s))                                                                 \
  X(SSL_get_shutdown, (const SSL* s), (s))                                                        \
  X(SSL_get1_peer_certificate, (const SSL* s), (s))                                               \
  X(SSL_get_current_cipher, (const SSL* s), (s))                                                  \
  X(SSL_CIPHER_get_name, (const SSL_CIPHER* c), (c))                                              \
  X(SSL_CIPHER_get_version, (const SSL_CIPHER* c), (c))                                           \
  X(SSL_CIPHER_get_bits, (const SSL_CIPHER* c, int* b), (c, b))                                   \
  X(SSL_CIPHER_description, (const SSL_CIPHER* c, char* b, int n), (c, b, n))

// The list is handed over by name alone. A function-like macro without parentheses is not
// expanded, so VANTREL_LAZY_LIBRARY can apply it with an X of its own, and more than once if it
// needs to. A libssl routine newly called in the TLS code needs a row in the list above, with the
// backslash kept on every row but the last. The header is included under hidden visibility because
// the routines declared there share their names with the real library's, and hidden symbols stay
// inside this binary instead of standing in for the library's own.
VANTREL_LAZY_LIBRARY(SslLibrary, VANTREL_SSL_SONAME, VANTREL_SSL_ROUTINES)
