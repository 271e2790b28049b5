// Requests 620 (query) and 621 (statement): each statement is matched against
// the shapes the client sends, with quoted literals un-doubled, and applied to
// the in-memory tables; now() is the model's clock. Nothing is executed.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <strings.h>

#include "Families.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

using Args = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// Reads the fields of a FieldList body (no field length limit: statements are long).
std::vector<std::string> BodyFields(std::string_view body) {
  // A field counts only once a separator closes it, and both separator bytes act alike. "a", 0x01,
  // "b" gives just "a", so a statement sent without a closing separator arrives as no field.
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\x01' && body[i] != '\x02') continue;
    fields.emplace_back(body.substr(start, i - start));
    start = i + 1;
  }
  return fields;
}

// A quoted literal at `text[i]` (the opening quote), quotes and backslashes
// doubled inside; false when it does not close.
bool ReadLiteral(std::string_view text, size_t& i, std::string& out) {
  // On success i stands just behind the closing quote. On failure i may have moved and out may
  // hold part of the text, so callers must drop both. Text is appended to out, which therefore has
  // to start empty.
  if (i >= text.size() || text[i] != '\'') return false;
  for (++i; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '\\') {
      // The doubled pair is tested before the closing quote, otherwise the first quote of a pair
      // would end the literal. 'it''s' reads as it's, and '' directly followed by other text reads
      // as an empty literal.
      if (i + 1 < text.size() && text[i + 1] == c) {
        out += c;
        ++i;
        continue;
      }
      if (c == '\'') {
        ++i;
        return true;
      }
      return false;  // a lone backslash is not what the client writes
    }
    out += c;
  }
  return false;
}

// Accepts an optional minus and at least one digit, and keeps the number as text without checking
// its range. From "-12," it reads "-12" and stops at the comma; a lone "-" fails.
bool ReadNumber(std::string_view text, size_t& i, std::string& out) {
  const size_t start = i;
  if (i < text.size() && text[i] == '-') ++i;
  const size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return false;
  out.assign(text.substr(start, i - start));
  return true;
}

// `pattern` holds ?s for a quoted literal and ?n for a number.
bool Match(std::string_view pattern, std::string_view text, Args& args) {
  // RunStatement hands the same args to one pattern after another, and a pattern that fails midway
  // leaves its captures behind; without the clear they would shift the indexes of the next shape.
  args.clear();
  size_t t = 0;
  for (size_t p = 0; p < pattern.size(); ++p) {
    // Only ?s and ?n are placeholders; a question mark before anything else is compared literally.
    // The pattern "roomno = ?n" against "roomno = 12" puts "12" into args.
    if (pattern[p] == '?' && p + 1 < pattern.size() && (pattern[p + 1] == 's' || pattern[p + 1] == 'n')) {
      std::string value;
      if (!(pattern[p + 1] == 's' ? ReadLiteral(text, t, value) : ReadNumber(text, t, value))) return false;
      args.push_back(std::move(value));
      ++p;
      continue;
    }
    // Outside placeholders the comparison is exact, so a different letter case or an extra space
    // makes the statement unknown.
    if (t >= text.size() || text[t] != pattern[p]) return false;
    ++t;
  }
  // The text must end together with the pattern, so a statement with anything behind the known
  // shape, even a semicolon, does not match.
  return t == text.size();
}

// The statement with every literal shown as ? (for the log: values stay out).
std::string Masked(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      std::string ignored;
      // ReadLiteral moves its index even when it fails, so it works on a copy and i advances only
      // past a complete literal. For example id = 'a''b' becomes id = ?.
      size_t j = i;
      if (ReadLiteral(text, j, ignored)) {
        out += '?';
        i = j;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Each value is followed by 0x01, the last of a row by 0x02: rows {a, b} and {c} give a 0x01 b
// 0x02 c 0x02. No rows give an empty body, so a query without hits looks the same as a completed
// statement.
std::string RowsBody(const Rows& rows) {
  std::string body;
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) body += row[i] + (i + 1 == row.size() ? '\x02' : '\x01');
  return body;
}

// Text that does not start with a number gives 0; this matters for table values, which did not
// pass through ReadNumber.
int Number(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// One known statement and its effect on the tables. The indexes into args count the placeholders
// from left to right, ?s and ?n together, so changing a pattern means renumbering its function.
struct Shape {
  const char* pattern;
  // Fills `rows` for a query; a statement leaves them empty.
  std::function<void(Model& m, const Args& a, Rows& rows)> apply;
};

const std::vector<Shape>& Shapes() {
  using T = SqlTables;
  // Built on the first call and shared by later ones. The functions capture nothing and work on
  // the model passed in, so the list holds no table data.
  static const std::vector<Shape> shapes = {
      {"SELECT roomno, temp1, temp2, temp3, temp4, temp5 FROM confsubroomascrydata",
       [](Model& m, const Args&, Rows& rows) {
         for (const T::SubRoomRow& r : m.tables.subRooms)
           rows.push_back({std::to_string(r.room), r.temp[0], r.temp[1], r.temp[2], r.temp[3], r.temp[4]});
       }},
      {"INSERT INTO confsubroomascrydata (roomno, temp1, temp2, temp3, temp4, temp5) VALUES (?n, ?s, ?s, ?s, ?s, ?s)",
       [](Model& m, const Args& a, Rows&) { m.tables.subRooms.push_back({Number(a[0]), {a[1], a[2], a[3], a[4], a[5]}}); }},
      {"UPDATE confsubroomascrydata SET temp1 = ?s, temp2 = ?s, temp3 = ?s, temp4 = ?s, temp5 = ?s WHERE roomno = ?n",
       [](Model& m, const Args& a, Rows&) {
         // The room number stands last in the statement, hence a[5] behind the five texts.
         // Inserting does not check for an existing room number, so more than one row may match
         // and each is updated.
         for (T::SubRoomRow& r : m.tables.subRooms)
           if (r.room == Number(a[5])) r.temp = {a[0], a[1], a[2], a[3], a[4]};
       }},
      {"UPDATE confsubroomascrydata SET temp5 = ?s WHERE roomno = ?n",
       [](Model& m, const Args& a, Rows&) {
         for (T::SubRoomRow& r : m.tables.subRooms)
           if (r.room == Number(a[1])) r.temp[4] = a[0];
       }},
      {"DELETE FROM confsubroomascrydata WHERE roomno = ?n",
       [](Model& m, const Args& a, Rows&) {
         // Deleting a room that has no row changes nothing and is still answered as success.
         std::erase_if(m.tables.subRooms, [&](const T::SubRoomRow& r) { return r.room == Number(a[0]); });
       }},
      {"SELECT regtime, updatetime, expiredays, temp FROM passwordinfo WHERE userid = ?s",
       [](Model& m, const Args& a, Rows& rows) {
         auto it = m.tables.passwords.find(a[0]);
         if (it != m.tables.passwords.end())
           rows.push_back({it->second.regtime, it->second.updatetime, std::to_string(it->second.expiredays),
                           it->second.temp});
       }},
      {"INSERT INTO passwordinfo (userid, regtime, updatetime, expiredays, temp) VALUES (?s, now(), now(), ?n, ?s)",
       [](Model& m, const Args& a, Rows&) { m.tables.passwords[a[0]] = {m.Now(), m.Now(), Number(a[1]), a[2]}; }},
      {"UPDATE passwordinfo SET updatetime = now(), temp = ?s WHERE userid = ?s",
       [](Model& m, const Args& a, Rows&) {
         // Looked up with find rather than the index operator, which would create a record with an
         // empty registration time for an unknown user. Such an update changes nothing but is
         // still answered as success.
         auto it = m.tables.passwords.find(a[1]);
         if (it == m.tables.passwords.end()) return;
         it->second.updatetime = m.Now();
         it->second.temp = a[0];
       }},
      {"SELECT LectRoomInf_RoomNo FROM lectureroominfo WHERE LectRoomInf_LectureID = ?s",
       [](Model& m, const Args& a, Rows& rows) {
         auto it = m.tables.lectureRooms.find(a[0]);
         if (it != m.tables.lectureRooms.end()) rows.push_back({it->second});
       }},
      {"DELETE FROM UserInfo WHERE UsrInf_UserID = ?s", [](Model& m, const Args& a, Rows&) { m.tables.userInfo.erase(a[0]); }},
      {"DELETE FROM UserStatus WHERE UsrStats_UserID = ?s",
       [](Model& m, const Args& a, Rows&) { m.tables.userStatus.erase(a[0]); }},
      {"SELECT COUNT(*) FROM currentroomuserinfo WHERE CurnRmUsrInf_UserID = ?s",
       [](Model& m, const Args& a, Rows& rows) {
         // A count yields one row even when nothing matches, so the client gets "0" and not an
         // empty body.
         rows.push_back({std::to_string(std::count(m.tables.currentRoomUsers.begin(), m.tables.currentRoomUsers.end(), a[0]))});
       }},
      {"INSERT INTO roomcreatelog (toproomno, toproomname, subroomno, subroomname, createdate, updatedate, deletedate, "
       "ownerid, ownername, state, temp1, deleteuserid, deleteusername) VALUES (?n, ?s, ?n, ?s, ?s, ?s, ?s, ?s, ?s, 0, "
       "?s, '', '')",
       [](Model& m, const Args& a, Rows&) {
         // Ten arguments fill thirteen columns: a[0] to a[8], the fixed state "0", a[9], then two
         // empty texts for the deleting user. The order must agree with the column constants used
         // by the two updates below.
         m.tables.roomCreateLog.push_back({a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], "0", a[9], "", ""});
       }},
      {"UPDATE roomcreatelog SET subroomname = ?s, updatedate = now() WHERE subroomno = ?n AND createdate = ?s",
       [](Model& m, const Args& a, Rows&) {
         for (auto& row : m.tables.roomCreateLog) {
           // Room number and creation date together select the row, both compared as text, so "07"
           // does not find "7" and the date must be repeated exactly as it was inserted.
           if (row[T::kSubRoomNo] != a[1] || row[T::kCreateDate] != a[2]) continue;
           row[T::kSubRoomName] = a[0];
           row[T::kUpdateDate] = m.Now();
         }
       }},
      {"UPDATE roomcreatelog SET deletedate = now(), state = 1, deleteuserid = ?s, deleteusername = ?s WHERE "
       "subroomno = ?n AND createdate = ?s",
       [](Model& m, const Args& a, Rows&) {
         for (auto& row : m.tables.roomCreateLog) {
           // The two user texts come first in this statement, so the row is selected by a[2] and
           // a[3]. The row is only marked as deleted and stays in the log.
           if (row[T::kSubRoomNo] != a[2] || row[T::kCreateDate] != a[3]) continue;
           row[T::kDeleteDate] = m.Now();
           row[T::kState] = "1";
           row[T::kDeleteUserId] = a[0];
           row[T::kDeleteUserName] = a[1];
         }
       }},
      {"SELECT vrstitle, vrsversion, ownerid, temp FROM vrscenariolist ORDER BY vrstitle",
       [](Model& m, const Args&, Rows& rows) {
         // Sorted as a copy so that the query leaves the table in its own order. Rows are compared
         // column by column, so equal titles are ordered by the columns behind them.
         auto sorted = m.tables.scenarios;
         std::sort(sorted.begin(), sorted.end());
         for (const auto& s : sorted) rows.push_back({s.begin(), s.end()});
       }},
      {"SELECT vrstitle, vrsserialno, vrsname, vrsfilename, vrsfiletype, temp FROM vrscenarioitems WHERE vrstitle = ?s "
       "ORDER BY vrsserialno",
       [](Model& m, const Args& a, Rows& rows) {
         auto items = m.tables.scenarioItems;
         // Serial numbers are compared as numbers, since as text "10" would come before "9". The
         // stable sort keeps items with equal serial numbers in table order.
         std::stable_sort(items.begin(), items.end(), [](const auto& x, const auto& y) { return Number(x[1]) < Number(y[1]); });
         for (const auto& item : items)
           if (item[0] == a[0]) rows.push_back({item.begin(), item.end()});
       }},
      {"SELECT userid FROM exceptcheckcamuser WHERE userid = ?s",
       [](Model& m, const Args& a, Rows& rows) {
         // The id is compared without regard to letter case, and the row returns the stored
         // spelling rather than the one asked for.
         for (const std::string& id : m.tables.cameraExempt)
           if (strcasecmp(id.c_str(), a[0].c_str()) == 0) rows.push_back({id});
       }},
      {"SELECT userid, permission FROM roompermission WHERE userid = ?s",
       [](Model& m, const Args& a, Rows& rows) {
         auto it = m.tables.roomPermissions.find(a[0]);
         if (it != m.tables.roomPermissions.end()) rows.push_back({it->first, std::to_string(it->second)});
       }},
      {"SELECT serverip, temp FROM companyserverinfo WHERE companycode = ?s",
       [](Model& m, const Args& a, Rows& rows) {
         auto it = m.tables.companyServers.find(a[0]);
         if (it != m.tables.companyServers.end()) rows.push_back({it->second.serverIp, it->second.temp});
       }},
      {"INSERT INTO UserInfo (UsrInf_UserID, UsrInf_Password, UsrInf_FirstName, UsrInf_LastName, UsrInf_Gender, "
       "UsrInf_Email, UsrInf_Phone, UsrInf_Language, UsrInf_Country, UsrInf_State, UsrInf_City, UsrInf_Comment, "
       "UsrInf_RegTime, UsrInf_UpdateTime, UsrInf_RoomCreateRight, UsrInf_UserType, UsrInf_Location) VALUES (?s, ?s, "
       "?s, ?s, ?s, ?s, ?s, ?s, ?s, ?s, ?s, ?s, now(), now(), 'N', '0', 0)",
       [](Model& m, const Args& a, Rows&) {
         Args row = a;
         // The twelve arguments become the first twelve columns, and these five values complete
         // the seventeen in the order of the column list. Both times come from the model's clock.
         row.insert(row.end(), {m.Now(), m.Now(), "N", "0", "0"});
         // An insert for an id that already has a row replaces that row instead of failing.
         m.tables.userInfo[a[0]] = row;
       }},
      {"INSERT INTO UserStatus (UsrStats_UserID, UsrStats_Alias, UsrStats_Status1, UsrStats_Status2, "
       "UsrStats_Status3, UsrStats_Status4, UsrStats_GatewayIP, UsrStats_ClientIP, UsrStats_UdpStatus, "
       "UsrStats_CamControl, UsrStats_Picture, UsrStats_RoomNo) VALUES (?s, ?s, '0', '0', '0', '0', '000.000.000.000', "
       "'000.000.000.000', 'N', 'N', '', 0)",
       [](Model& m, const Args& a, Rows&) { m.tables.userStatus[a[0]] = {a[0], a[1], "0", "0", "0", "0", "000.000.000.000", "000.000.000.000", "N", "N", "", "0"}; }},
  };
  return shapes;
}

std::optional<Reply> RunStatement(Model& model, const Request& request) {
  const std::vector<std::string> fields = BodyFields(request.body);
  // Only field 0 is read. An empty body leaves an empty statement, which matches no shape and ends
  // in the refusal below.
  const std::string statement = fields.empty() ? std::string() : fields[0];
  Args args;
  // Shapes are tried in list order and the first match answers with status 2, even if it changed
  // or found nothing. Status 3 means only that no shape matched.
  for (const Shape& shape : Shapes()) {
    if (!Match(shape.pattern, statement, args)) continue;
    Rows rows;
    shape.apply(model, args, rows);
    return Reply{2, RowsBody(rows)};
  }
  // The log gets the masked form, which still shows the wording needed to add a new shape.
  model.Log("unknown statement of request " + std::to_string(request.header.command) + ": " + Masked(statement));
  return Reply{3, {}};
}

}  // namespace

void RegisterSqlFamily(Model& model) {
  // Both requests share one handler, so a query or a statement is accepted under either number;
  // the number only shows up in the log line for unknown statements.
  model.Register(620, RunStatement);
  model.Register(621, RunStatement);
}

}  // namespace confserver
