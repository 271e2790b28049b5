// Sign-in, identity and directory commands of the test server: the five
// sign-in forms (9, 10, 14, 140, 231), company lookups (541, 722), the
// double-login state (143), user types per link (124, 125), the sign-in
// reports (15, 173), aliases (22, 34), password change (95), server time
// (177), the user directory (226, 227, 228) and the balance (701).
//
// A sign-in names a user of the directory; with open sign-in an unknown id is
// created with the password it gave. Under the hashed-password option the
// client sends the password's MD5 text, compared with the digest of the
// stored one. The company forms refuse a company other than the user's (90)
// and sign-ins beyond the data's limit (91). After a sign-in the other signed-in links get push 30; when
// the take-over option is on, links already signed in as that user get 85.
#include <openssl/evp.h>

#include <cctype>
#include <string>
#include <vector>

#include "Families.h"
#include "FieldList.h"
#include "ServerOptionLayout.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

constexpr std::uint16_t kStatusFailed = 3;
constexpr std::uint16_t kStatusUnknownId = 13;
constexpr std::uint16_t kStatusWrongPassword = 14;
constexpr std::uint16_t kStatusWrongCompany = 90;
constexpr std::uint16_t kStatusUserLimit = 91;

std::string Md5Text(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

bool OptionOn(const Model& model, char list, int item) {
  const std::string value = model.options.Get(list, item);
  return !value.empty() && value != "0";
}

bool HashedPasswords(const Model& model) {
  for (const server_options::Placement& place : server_options::kPlacements)
    if (std::string_view(place.name) == "md5RoomPassword") return OptionOn(model, place.list, place.item);
  return false;
}

Reply Status(std::uint16_t status) { return Reply{status, {}}; }
Reply Fields(const std::vector<std::string>& fields) { return Reply{kServerStatusSuccess, BuildFieldList(fields)}; }

// The user record of the directory replies.
std::string UserRecordOf(Model& model, const UserEntry& user) {
  int room = 0;
  std::string role = user.role;
  for (int link : model.LinksOf(user.id, 0)) {
    const Connection& connection = model.ConnectionOf(link);
    room = connection.room;
    if (!connection.role.empty()) role = connection.role;
  }
  return BuildFieldList({user.id, user.alias, "N", "N", "N", "N", std::to_string(room), role, model.Now(), ""});
}

// Checks id and password; creates the user under open sign-in. The status of
// a refusal, or success.
std::uint16_t CheckUser(Model& model, const std::string& id, const std::string& password, UserEntry*& user) {
  user = model.directory.FindUser(id);
  if (!user) {
    if (!model.directory.openSignIn || id.empty()) return kStatusUnknownId;
    const bool hashed = HashedPasswords(model);
    model.directory.users.push_back({id, password, id, "", 0, hashed});
    user = &model.directory.users.back();
    model.Log("open sign-in created user " + id);
    return kServerStatusSuccess;
  }
  const std::string expected =
      HashedPasswords(model) && !user->passwordIsDigest ? Md5Text(user->password) : user->password;
  return expected == password ? kServerStatusSuccess : kStatusWrongPassword;
}

// The link is signed in as the user: take-over and sign-in pushes.
void SignInLink(Model& model, int client, const UserEntry& user) {
  if (OptionOn(model, 'C', 6))
    for (int old : model.LinksOf(user.id, client)) model.Push(old, 85, {});
  Connection& connection = model.ConnectionOf(client);
  connection.userId = user.id;
  connection.alias = user.alias;
  for (int other : model.SignedInLinks(client)) model.Push(other, 30, BuildFieldList({user.id}));
}

// Requests 9, 10 (12-field user record), 14 (id, password).
std::optional<Reply> SignIn(Model& model, const Request& request, size_t minFields) {
  const std::vector<std::string> f = SplitFieldList(request.body);
  if (f.size() < minFields) return Status(kStatusFailed);
  UserEntry* user = nullptr;
  const std::uint16_t status = CheckUser(model, f[0], f[1], user);
  if (status != kServerStatusSuccess) return Status(status);
  SignInLink(model, request.client, *user);
  return Status(kServerStatusSuccess);
}

// Requests 140 (id, password, company number) and 231 (record, company code):
// the reply's field 0 is the user's company number.
std::optional<Reply> CompanySignIn(Model& model, const Request& request, size_t minFields, int companyField) {
  const std::vector<std::string> f = SplitFieldList(request.body);
  if (f.size() < minFields) return Status(kStatusFailed);
  UserEntry* user = nullptr;
  const std::uint16_t status = CheckUser(model, f[0], f[1], user);
  if (status != kServerStatusSuccess) return Status(status);
  const int limit = model.directory.maxSignedIn;
  if (limit > 0 && static_cast<int>(model.SignedInLinks(request.client).size()) >= limit) return Status(kStatusUserLimit);
  if (companyField >= 0) {
    const std::string& company = f[static_cast<size_t>(companyField)];
    if (user->company != 0 && company != std::to_string(user->company)) return Status(kStatusWrongCompany);
  }
  SignInLink(model, request.client, *user);
  return Fields({std::to_string(user->company)});
}

std::string FieldOr(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

}  // namespace

void RegisterSignInFamily(Model& model) {
  model.Register(10, [](Model& m, const Request& r) { return SignIn(m, r, 12); });
  model.Register(9, [](Model& m, const Request& r) { return SignIn(m, r, 12); });
  model.Register(14, [](Model& m, const Request& r) { return SignIn(m, r, 2); });
  model.Register(140, [](Model& m, const Request& r) { return CompanySignIn(m, r, 3, 2); });
  model.Register(231, [](Model& m, const Request& r) { return CompanySignIn(m, r, 13, -1); });
  model.Register(541, [](Model&, const Request& r) -> std::optional<Reply> {
    const int company = std::atoi(FieldOr(SplitFieldList(r.body), 0).c_str());
    if (company <= 0) return Status(kStatusFailed);
    return Fields({"C" + std::to_string(company)});
  });
  model.Register(722, [](Model&, const Request& r) -> std::optional<Reply> {
    return Fields({FieldOr(SplitFieldList(r.body), 0)});
  });
  model.Register(143, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::string id = FieldOr(SplitFieldList(r.body), 0);
    return Status(m.LinksOf(id, r.client).empty() ? kStatusFailed : kServerStatusSuccess);
  });
  model.Register(124, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    if (f.empty()) return Status(kStatusFailed);
    m.ConnectionOf(r.client).role = f.size() == 1 ? f[0] : f[1];
    return Status(kServerStatusSuccess);
  });
  model.Register(125, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::string id = FieldOr(SplitFieldList(r.body), 0);
    for (int link : m.LinksOf(id, 0)) return Fields({m.ConnectionOf(link).role});
    return Status(kServerStatusSuccess);
  });
  for (std::uint16_t report : {15, 173})
    model.Register(report, [](Model&, const Request&) -> std::optional<Reply> { return Status(kServerStatusSuccess); });
  model.Register(22, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::string alias = FieldOr(SplitFieldList(r.body), 0);
    Connection& connection = m.ConnectionOf(r.client);
    if (connection.userId.empty()) return Status(kStatusFailed);
    connection.alias = alias;
    if (UserEntry* user = m.directory.FindUser(connection.userId)) user->alias = alias;
    for (int other : m.SignedInLinks(r.client)) m.Push(other, 33, BuildFieldList({connection.userId, alias}));
    return Status(kServerStatusSuccess);
  });
  model.Register(34, [](Model& m, const Request& r) -> std::optional<Reply> {
    const UserEntry* user = m.directory.FindUser(FieldOr(SplitFieldList(r.body), 0));
    if (!user) return Status(kServerStatusSuccess);
    return Fields({user->alias});
  });
  model.Register(95, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    UserEntry* user = m.directory.FindUser(FieldOr(f, 0));
    if (!user || f.size() < 2) return Status(kStatusFailed);
    user->password = f[1];
    user->passwordIsDigest = HashedPasswords(m);
    return Status(kServerStatusSuccess);
  });
  model.Register(177, [](Model& m, const Request&) -> std::optional<Reply> { return Fields({m.Now()}); });
  model.Register(226, [](Model& m, const Request&) -> std::optional<Reply> {
    return Fields({std::to_string(m.directory.users.size())});
  });
  model.Register(227, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    const long first = std::atol(FieldOr(f, 1).c_str());
    const long count = std::atol(FieldOr(f, 2).c_str());
    const long total = static_cast<long>(m.directory.users.size());
    if (first < 0 || count <= 0 || first >= total) return Status(kStatusFailed);
    std::string body;
    for (long i = first; i < total && i < first + count; ++i)
      body += UserRecordOf(m, m.directory.users[static_cast<size_t>(i)]);
    return Reply{kServerStatusSuccess, body};
  });
  model.Register(228, [](Model& m, const Request& r) -> std::optional<Reply> {
    const UserEntry* user = m.directory.FindUser(FieldOr(SplitFieldList(r.body), 0));
    if (!user) return Status(kStatusFailed);
    return Reply{kServerStatusSuccess, UserRecordOf(m, *user)};
  });
  model.Register(701, [](Model&, const Request&) -> std::optional<Reply> { return Fields({"0"}); });
}

}  // namespace confserver
