// The registration hook of the command families: each family file defines
// one function that registers its commands; Model's constructor calls them all.
#pragma once

#include <string>

namespace confserver {

class Model;

void RegisterOptionsFamily(Model& model);  // 315
void RegisterSqlFamily(Model& model);      // 620, 621
void RegisterSignInFamily(Model& model);   // sign-in, identity and directory
void RegisterRoomFamily(Model& model);     // groups, rooms, positions and room states
void RegisterConferenceFamily(Model& model);  // room entry and leave (pushes 55, 56), user messages (61)
void RegisterLobbyFamily(Model& model);       // room owners (540), the tile order of a group (796, 797)
void RegisterPresenceFamily(Model& model);
void RegisterSharingFamily(Model& model);     // application sharing of a room (430, 431, push 433)
void RegisterDocumentFamily(Model& model);    // shared-document packets (224, push 208)    // participants, room users, screens, talk rights (323 to 325)
// Pushes 56 (user id, room) to the other signed-in links when a link leaves a room.
void PushRoomLeft(Model& model, int client, const std::string& userId, int room);

// User ids compare ASCII letters without regard to case.
bool SameUserId(const std::string& a, const std::string& b);

}  // namespace confserver
