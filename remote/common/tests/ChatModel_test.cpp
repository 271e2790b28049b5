// The chat window's model: wire texts of the own typing, what a peer's texts
// do to its box and the history, speaker runs and the 2048 cut.
#include <gtest/gtest.h>

#include "remote/ChatModel.h"

namespace {

using remote::ChatModel;

// Two chat windows wired to each other, as the chat module would.
struct Pair {
  ChatModel me, peer;
  std::vector<std::string> sent;
  Pair() {
    me.send = [this](const std::string& text) {
      sent.push_back(text);
      peer.Received("me", text);
      return true;
    };
    me.Open("me");
    peer.Open("peer");
    peer.UserJoined("me");
  }
  std::vector<std::string> PeerHistoryTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : peer.History()) texts.push_back(line.text);
    return texts;
  }
};

const std::string kStart(1, '\x01');
const std::string kEmpty(1, '\0');

}  // namespace

TEST(ChatModel, TypingShownSendsEachKey) {
  Pair chat;
  chat.me.TypeChar('a');
  chat.me.TypeChar('b');
  chat.me.Backspace();
  chat.me.Enter();
  EXPECT_EQ(chat.sent, (std::vector<std::string>{"a", "b", "\b", "\r"}));
  EXPECT_EQ(chat.PeerHistoryTexts(), (std::vector<std::string>{"me has JOINED the Chat.", "me:", "   a"}));
  EXPECT_EQ(chat.peer.Box("me")->lastLine, "a");
  EXPECT_EQ(chat.me.History().back().text, "   a");
  EXPECT_EQ(chat.me.History().back().colour, RGB(0, 0, 0));  // own lines black, normal
  EXPECT_FALSE(chat.me.History().back().bold);
  EXPECT_TRUE(chat.peer.History().back().bold);  // others' lines bold in their colour
  EXPECT_EQ(chat.peer.History().back().colour, RGB(128, 0, 0));
}

TEST(ChatModel, TypingHiddenSendsStartEmptyAndTheWholeText) {
  Pair chat;
  chat.me.SetTypingHidden(true);
  chat.me.TypeChar('x');
  chat.me.Backspace();
  chat.me.TypeChar('h');
  chat.me.TypeChar('i');
  chat.me.Enter();
  EXPECT_EQ(chat.sent, (std::vector<std::string>{kStart, kEmpty, kStart, "hi"}));
  EXPECT_EQ(chat.PeerHistoryTexts().back(), "   hi");
  EXPECT_EQ(chat.peer.Box("me")->suffix, "~");
}

TEST(ChatModel, PeerBoxSuffixFollowsHiddenTyping) {
  Pair chat;
  chat.peer.Received("me", kStart);
  EXPECT_EQ(chat.peer.Box("me")->suffix, "Typing ...");
  chat.peer.Received("me", kEmpty);
  EXPECT_EQ(chat.peer.Box("me")->suffix, "~");
}

TEST(ChatModel, APastedCharacterTravelsWithABlank) {
  Pair chat;
  chat.me.Paste("c\r\n");
  EXPECT_EQ(chat.sent, std::vector<std::string>{"c "});
  EXPECT_EQ(chat.PeerHistoryTexts().back(), "   c ");
}

TEST(ChatModel, LongMessagesAreCutInTheBoxAndWholeInTheHistory) {
  Pair chat;
  const std::string text(3000, 'm');
  chat.peer.Received("me", text);
  EXPECT_EQ(chat.peer.Box("me")->lastLine, std::string(2048, 'm') + "...");
  EXPECT_EQ(chat.peer.History().back().text, "   " + text);
  chat.me.Paste(text);
  EXPECT_EQ(chat.me.Own().lastLine, std::string(2048, 'm') + " ...");
  EXPECT_EQ(chat.me.History().back().text, "   " + text);
  EXPECT_EQ(chat.sent.back(), text);
}

TEST(ChatModel, SpeakerRunsAndJoinLines) {
  ChatModel chat;
  chat.Open("me");
  chat.Received("ann", "hello");
  chat.Received("ann", "again");
  chat.UserJoined("bob");
  chat.Received("ann", "third");
  std::vector<std::string> texts;
  for (const auto& line : chat.History()) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"ann has JOINED the Chat.", "ann:", "   hello", "   again",
                                             "bob has JOINED the Chat.", "ann:", "   third"}));
  EXPECT_EQ(chat.History()[1].colour, remote::kChatGrey);  // name lines grey
  EXPECT_EQ(chat.History()[4].colour, RGB(0, 0, 128));     // bob: the second colour
  chat.UserLeft("bob");
  EXPECT_EQ(chat.History().back().text, "bob has LEFT the Chat.");
  EXPECT_EQ(chat.History().back().colour, RGB(128, 0, 0));
  EXPECT_EQ(chat.Box("bob"), nullptr);
}

TEST(ChatModel, ColourCycleAndBoxesMovingUp) {
  ChatModel chat;
  chat.Open("me");
  const char* users[] = {"u1", "u2", "u3", "u4", "u5", "u6"};
  for (const char* user : users) chat.UserJoined(user);
  EXPECT_EQ(chat.Box("u5")->colour, RGB(0, 128, 128));  // teal
  EXPECT_EQ(chat.Box("u6")->colour, RGB(128, 0, 0));    // maroon again
  // Each new box took the topmost idle place: u6 .. u1 from the top.
  EXPECT_EQ(chat.Boxes()[0].user, "u6");
  // A message moves its box up to the topmost idle place of the others.
  chat.Received("u1", "x");
  chat.Received("u3", "y");
  std::vector<std::string> order;
  for (const auto& box : chat.Boxes()) order.push_back(box.user);
  EXPECT_EQ(order, (std::vector<std::string>{"u1", "u3", "u6", "u5", "u4", "u2"}));
  // Locked boxes stay.
  chat.SetBoxesLocked(true);
  chat.Received("u2", "z");
  EXPECT_EQ(chat.Boxes().back().user, "u2");
}

TEST(ChatModel, NothingIsSentWhileNotOpen) {
  ChatModel chat;
  int sent = 0;
  chat.send = [&](const std::string&) { return ++sent > 0; };
  EXPECT_FALSE(chat.TypeChar('a'));
  EXPECT_FALSE(chat.Enter());
  EXPECT_FALSE(chat.Paste("text"));
  chat.Open("me");
  chat.Close();
  EXPECT_FALSE(chat.Backspace());
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(chat.Own().suffix, "  ");
}
