// OpenSSL's crypto library (certificates, errors, version), loaded on first
// use (see rtl/lazy_library.h).  Loading the TLS library brings the same
// copy of it along.
#pragma GCC visibility push(hidden)
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#pragma GCC visibility pop

#include "rtl/lazy_library.h"

#define VANTREL_CRYPTO_ROUTINES(X)                                                   \
  X(OpenSSL_version, (int t), (t))                                                   \
  X(ERR_clear_error, (void), ())                                                     \
  X(X509_free, (X509 * x), (x))                                                      \
  X(X509_get_subject_name, (const X509* x), (x))                                     \
  X(X509_get_issuer_name, (const X509* x), (x))                                      \
  X(X509_NAME_oneline, (const X509_NAME* n, char* b, int s), (n, b, s))              \
  X(X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM * p, const char* ip), (p, ip))

VANTREL_LAZY_LIBRARY(CryptoLibrary, VANTREL_CRYPTO_SONAME, VANTREL_CRYPTO_ROUTINES)
