/*
 * Protects secrets with a key file and checks that a blob which was changed, shortened or made
 * under another key is refused. Protecting creates the key file if there is none, while
 * unprotecting does not, so the tests steer the key by deleting or overwriting that file between
 * calls. Each test starts in an empty config folder and so without a key. Failure shows as an
 * empty optional.
 */
#include "plat/secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_folder.h"

namespace {

class SecretTest : public TempFolderTest {};

std::vector<BYTE> Bytes(std::string_view text) { return std::vector<BYTE>(text.begin(), text.end()); }

TEST_F(SecretTest, RoundTripWithAPrivateKeyFile) {
  for (std::string_view plain : {"", "pw", "a password with UTF-8 \xED\x95\x9C\xEA\xB8\x80 text"}) {
    auto blob = plat::ProtectSecret(Bytes(plain));
    ASSERT_TRUE(blob);
    // The blob is a fixed 31 bytes longer than the secret: "pw" gives 33, and an empty secret
    // still gives 31.
    EXPECT_EQ(blob->size(), plain.size() + 31);
    // std::search finds an empty pattern at the start, so this check would fail for the empty
    // secret.
    if (!plain.empty()) {
      EXPECT_EQ(std::search(blob->begin(), blob->end(), plain.begin(), plain.end()), blob->end());
    }
    auto back = plat::UnprotectSecret(*blob);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Bytes(plain));
  }
  EXPECT_EQ(plat::SecretKeyFile(), Path("config/palomet/secret.key"));
  struct stat st {};
  ASSERT_EQ(stat(plat::SecretKeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // The same secret twice gives two different blobs (fresh nonce).
  EXPECT_NE(plat::ProtectSecret(Bytes("pw")), plat::ProtectSecret(Bytes("pw")));
}

TEST_F(SecretTest, ChangedShortOrForeignBlobsAreRefused) {
  const auto blob = *plat::ProtectSecret(Bytes("secret"));
  for (std::size_t i = 0; i < blob.size(); ++i) {
    // One flipped bit at each position in turn must be enough for refusal, so no byte of the blob
    // may go unchecked.
    auto changed = blob;
    changed[i] ^= 0x01;
    EXPECT_FALSE(plat::UnprotectSecret(changed)) << "byte " << i;
  }
  EXPECT_FALSE(plat::UnprotectSecret(std::vector<BYTE>(blob.begin(), blob.end() - 1)));
  EXPECT_FALSE(plat::UnprotectSecret({}));

  // Another user's key (here: a new key) cannot read it.
  std::remove(plat::SecretKeyFile().c_str());
  EXPECT_FALSE(plat::UnprotectSecret(blob));  // no key: nothing created by a read
  EXPECT_NE(access(plat::SecretKeyFile().c_str(), F_OK), 0);
  // This makes a new key file, so the refusal that follows comes from a wrong key and no longer
  // from a missing one.
  ASSERT_TRUE(plat::ProtectSecret(Bytes("x")));
  EXPECT_FALSE(plat::UnprotectSecret(blob));
}

TEST_F(SecretTest, TextFormForIniValues) {
  auto text = plat::ProtectSecretText("my pass");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(plat::UnprotectSecretText(*text), std::optional<std::string>("my pass"));
  // Dropping the first character shifts all the Base64 groups after it, so the rest cannot decode
  // to the same blob.
  for (std::string bad : {std::string("not base64!"), text->substr(1), std::string("")}) {
    EXPECT_FALSE(plat::UnprotectSecretText(bad)) << bad;
  }
}

TEST_F(SecretTest, KeyFileOpenToOthersIsClosedAndForeignSizesRefused) {
  ASSERT_TRUE(plat::ProtectSecret(Bytes("x")));
  chmod(plat::SecretKeyFile().c_str(), 0644);
  // Using the key must bring its mode back to 0600 and still succeed; the file is repaired, not
  // rejected.
  auto blob = plat::ProtectSecret(Bytes("y"));
  ASSERT_TRUE(blob);
  struct stat st {};
  stat(plat::SecretKeyFile().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::ofstream(plat::SecretKeyFile(), std::ios::trunc) << "short";
  // The blob itself is good, but the key file now holds 5 bytes instead of 32.
  EXPECT_FALSE(plat::UnprotectSecret(*blob));
  EXPECT_FALSE(plat::ProtectSecret(Bytes("z")));  // a damaged key is not silently replaced
}

}  // namespace
