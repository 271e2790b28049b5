// Ed25519 keys and detached signatures with OpenSSL (see SignUpdate.h).
#include "signupdate/SignUpdate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace signupdate {

namespace {

// Lets `Key` free the OpenSSL object on every way out of a function.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

bool ReadFile(const std::string& path, std::vector<unsigned char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Both files are opened for truncation, so an existing pair at these paths is replaced.
bool MakeKeyPair(const std::string& privateKeyPath, const std::string& publicKeyPath) {
  EVP_PKEY* made = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  // Each step runs only if the one before it worked; the context is then freed either way, as
  // OpenSSL accepts null there.
  const bool generated = context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &made) == 1;
  EVP_PKEY_CTX_free(context);
  if (!generated) return false;
  const Key key(made);
  // The private key is readable by its owner only.
  const int fd = open(privateKeyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  FILE* privateFile = fdopen(fd, "w");
  if (!privateFile) {
    // fdopen owns the descriptor only when it succeeds; after that fclose closes both.
    close(fd);
    return false;
  }
  // No cipher is given, so the PEM is not encrypted and SignFile can read it without a passphrase.
  const bool wrotePrivate = PEM_write_PrivateKey(privateFile, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(privateFile);
  FILE* publicFile = std::fopen(publicKeyPath.c_str(), "w");
  if (!publicFile) return false;
  const bool wrotePublic = PEM_write_PUBKEY(publicFile, key.get()) == 1;
  std::fclose(publicFile);
  return wrotePrivate && wrotePublic;
}

bool SignFile(const std::string& privateKeyPath, const std::string& file) {
  FILE* keyFile = std::fopen(privateKeyPath.c_str(), "r");
  if (!keyFile) return false;
  const Key key(PEM_read_PrivateKey(keyFile, nullptr, nullptr, nullptr));
  std::fclose(keyFile);
  std::vector<unsigned char> data;
  if (!key || !ReadFile(file, &data)) return false;
  unsigned char signature[64];
  // Goes in as the room available and comes back as the bytes written, which is 64 for Ed25519.
  std::size_t length = sizeof signature;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 takes no separate digest, hence the null, and signs the message in one call, which is
  // why the whole file is in memory.
  const bool signedOk = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key.get()) == 1 &&
                        EVP_DigestSign(context, signature, &length, data.data(), data.size()) == 1;
  EVP_MD_CTX_free(context);
  if (!signedOk) return false;
  std::ofstream out(file + ".sig", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(signature), static_cast<std::streamsize>(length));
  return static_cast<bool>(out);
}

}  // namespace signupdate
