#pragma once

#include <QString>

// The user's home folder, always ending in "/": $HOME, else the home of the user's account
// entry, else "/".
QString GetUserPath();
