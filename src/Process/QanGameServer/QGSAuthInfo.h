#pragma once
// Who the player is to the game server: the authentication type (the game
// server's authentication types; -1: no information), a number carried along
// unchanged, the account's identifier text, the secret that goes with it and
// a third text. A plain record copied by value; the password is a secret
// that nothing logs or shows.
#include "buffered_string.h"

struct sQGSAuthInfo {
    int Type = -1;
    int Param = 3;
    BufferedString User;
    BufferedString Password;
    BufferedString Data;

    bool IsValid() const { return Type != -1; }
};
