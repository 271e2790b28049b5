// The registration hook of the command families: each family file defines
// one function that registers its commands; Model's constructor calls them all.
#pragma once

namespace confserver {

class Model;

void RegisterOptionsFamily(Model& model);  // 315
void RegisterSqlFamily(Model& model);      // 620, 621

}  // namespace confserver
