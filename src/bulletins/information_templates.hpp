// Information bulletin body template lines, ANSI and plain, as stored code page 437 bytes.
#pragma once

#include <string_view>

namespace zentu {

// The 17 body lines of each version, first line first. Each shows 75 screen
// columns and ends in "\n"; the value places are blanks, except the stored
// default digits in ANSI lines 3, 4 and 7. In the comments "\e" is the escape
// character; every box and line character is one byte.
inline constexpr std::string_view ansi_information_body[17] = {
    // 1: ├─\e[1m┤\e[10C\e[36mNormal Games\e[23CTeam Games\e[14C\e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4\x1b[10C\x1b[36mNormal Games\x1b[23CTeam Games\x1b[14C\x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 2: ├─\e[1m┤  \e[0m3 player game: \e[1m   \e[0mpoint(s)\e[11C\e[1;33mOne Surviving Partner\e[9C\e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0m3 player game: \x1b[1m   \x1b[0mpoint(s)\x1b[11C\x1b[1;33mOne Surviving Partner\x1b[9C\x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 3: ├─\e[1m┤  \e[0m4 player game: \e[1m   \e[0mpoint(s)\e[14C- Alive:  \e[1m2  \e[0mpoint(s)\e[6C\e[1;31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0m4 player game: \x1b[1m   \x1b[0mpoint(s)\x1b[14C- Alive:  \x1b[1m2  \x1b[0mpoint(s)\x1b[6C\x1b[1;31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 4: ├─\e[1m┤  \e[0m5 player game: \e[1m   \e[0mpoint(s)\e[14C- Dead:   \e[1m1  \e[0mpoint(s)\e[6C\e[1;31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0m5 player game: \x1b[1m   \x1b[0mpoint(s)\x1b[14C- Dead:   \x1b[1m1  \x1b[0mpoint(s)\x1b[6C\x1b[1;31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 5: ├─\e[1m┤  \e[0m6 player game: \e[1m   \e[0mpoint(s)\e[11C\e[1;33mTwo Surviving Partners\e[8C\e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0m6 player game: \x1b[1m   \x1b[0mpoint(s)\x1b[11C\x1b[1;33mTwo Surviving Partners\x1b[8C\x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 6: ├─\e[1m┤\e[42C\e[0m- Winner: \e[1m   \e[0mpoint(s)\e[6C\e[1;31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4\x1b[42C\x1b[0m- Winner: \x1b[1m   \x1b[0mpoint(s)\x1b[6C\x1b[1;31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 7: ├─\e[1m┤\e[12C\e[36mAll Games\e[21C\e[0m- Other:  \e[1m2  \e[0mpoint(s)\e[6C\e[1;31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4\x1b[12C\x1b[36mAll Games\x1b[21C\x1b[0m- Other:  \x1b[1m2  \x1b[0mpoint(s)\x1b[6C\x1b[1;31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 8: ├─\e[1m┤  \e[0mEliminating a player: \e[1;32m   \e[0mpoints\e[6C\e[1;33mEliminating a Player Points   \e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mEliminating a player: \x1b[1;32m   \x1b[0mpoints\x1b[6C\x1b[1;33mEliminating a Player Points   \x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 9: ├─\e[1m┤  \e[0mGetting Eliminated:  \e[1;32m-   \e[0mpoints\e[9C- Eliminator: \e[1m   \e[10C\e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mGetting Eliminated:  \x1b[1;32m-   \x1b[0mpoints\x1b[9C- Eliminator: \x1b[1m   \x1b[10C\x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 10: ├─\e[1m┤  \e[0mSurrendering:\e[8C\e[1;32m-   \e[0mpoints\e[9C- Partner:    \e[1m   \e[10C\e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mSurrendering:\x1b[8C\x1b[1;32m-   \x1b[0mpoints\x1b[9C- Partner:    \x1b[1m   \x1b[10C\x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 11: ├─\e[1m┤  \e[0mPromotion every\e[7C\e[1;32m   \e[0mpoints\e[36C\e[1;31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mPromotion every\x1b[7C\x1b[1;32m   \x1b[0mpoints\x1b[36C\x1b[1;31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 12: ├─\e[1m┤  \e[30m────────────────────────────────┬───────────────────────────────── \e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[30m\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4 \x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 13: ├─\e[1m┤  \e[0mMax number of games:\e[8C\e[1;34m    \e[30m│ \e[36mNumber of days before...\e[9C\e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mMax number of games:\x1b[8C\x1b[1;34m    \x1b[30m\xb3 \x1b[36mNumber of days before...\x1b[9C\x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 14: ├─\e[1m┤  \e[0mMax game time limit (min):  \e[1;34m    \e[30m│  \e[0m- deleting forgotten games: \e[1;34m    \e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mMax game time limit (min):  \x1b[1;34m    \x1b[30m\xb3  \x1b[0m- deleting forgotten games: \x1b[1;34m    \x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 15: ├─\e[1m┤  \e[0mMin hours between turns:    \e[1;34m    \e[30m│  \e[0m- deleting completed games: \e[1;34m    \e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mMin hours between turns:    \x1b[1;34m    \x1b[30m\xb3  \x1b[0m- deleting completed games: \x1b[1;34m    \x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 16: ├─\e[1m┤  \e[0mMax number of games/player: \e[1;34m    \e[30m│  \e[0m- playing partner's turns:  \e[1;34m    \e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mMax number of games/player: \x1b[1;34m    \x1b[30m\xb3  \x1b[0m- playing partner's turns:  \x1b[1;34m    \x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
    // 17: ├─\e[1m┤  \e[0mMax countries transfered:   \e[1;34m    \e[30m│  \e[0m- max turns missed:\e[9C\e[1;34m    \e[31m├\e[0;31m─┤\n
    "\xc3\xc4\x1b[1m\xb4  \x1b[0mMax countries transfered:   \x1b[1;34m    \x1b[30m\xb3  \x1b[0m- max turns missed:\x1b[9C\x1b[1;34m    \x1b[31m\xc3\x1b[0;31m\xc4\xb4\n",
};

inline constexpr std::string_view plain_information_body[17] = {
    // 1: ├─┤          Normal Games                       Team Games              ├─┤\n
    "\xc3\xc4\xb4          Normal Games                       Team Games              \xc3\xc4\xb4\n",
    // 2: ├─┤  3 player game:    point(s)           One Surviving Partner         ├─┤\n
    "\xc3\xc4\xb4  3 player game:    point(s)           One Surviving Partner         \xc3\xc4\xb4\n",
    // 3: ├─┤  4 player game:    point(s)              - Alive:     point(s)      ├─┤\n
    "\xc3\xc4\xb4  4 player game:    point(s)              - Alive:     point(s)      \xc3\xc4\xb4\n",
    // 4: ├─┤  5 player game:    point(s)              - Dead:      point(s)      ├─┤\n
    "\xc3\xc4\xb4  5 player game:    point(s)              - Dead:      point(s)      \xc3\xc4\xb4\n",
    // 5: ├─┤  6 player game:    point(s)           Two Surviving Partners        ├─┤\n
    "\xc3\xc4\xb4  6 player game:    point(s)           Two Surviving Partners        \xc3\xc4\xb4\n",
    // 6: ├─┤                                          - Winner:    point(s)      ├─┤\n
    "\xc3\xc4\xb4                                          - Winner:    point(s)      \xc3\xc4\xb4\n",
    // 7: ├─┤            All Games                     - Other:     point(s)      ├─┤\n
    "\xc3\xc4\xb4            All Games                     - Other:     point(s)      \xc3\xc4\xb4\n",
    // 8: ├─┤  Eliminating a player:    points      Eliminating a Player Points   ├─┤\n
    "\xc3\xc4\xb4  Eliminating a player:    points      Eliminating a Player Points   \xc3\xc4\xb4\n",
    // 9: ├─┤  Getting Eliminated:  -   points         - Eliminator:              ├─┤\n
    "\xc3\xc4\xb4  Getting Eliminated:  -   points         - Eliminator:              \xc3\xc4\xb4\n",
    // 10: ├─┤  Surrendering:        -   points         - Partner:                 ├─┤\n
    "\xc3\xc4\xb4  Surrendering:        -   points         - Partner:                 \xc3\xc4\xb4\n",
    // 11: ├─┤  Promotion every          points                                    ├─┤\n
    "\xc3\xc4\xb4  Promotion every          points                                    \xc3\xc4\xb4\n",
    // 12: ├─┤  ────────────────────────────────┬───────────────────────────────── ├─┤\n
    "\xc3\xc4\xb4  \xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4 \xc3\xc4\xb4\n",
    // 13: ├─┤  Max number of games:            │ Number of days before...         ├─┤\n
    "\xc3\xc4\xb4  Max number of games:            \xb3 Number of days before...         \xc3\xc4\xb4\n",
    // 14: ├─┤  Max game time limit (min):      │  - deleting forgotten games:     ├─┤\n
    "\xc3\xc4\xb4  Max game time limit (min):      \xb3  - deleting forgotten games:     \xc3\xc4\xb4\n",
    // 15: ├─┤  Min hours between turns:        │  - deleting completed games:     ├─┤\n
    "\xc3\xc4\xb4  Min hours between turns:        \xb3  - deleting completed games:     \xc3\xc4\xb4\n",
    // 16: ├─┤  Max number of games/player:     │  - playing partner's turns:      ├─┤\n
    "\xc3\xc4\xb4  Max number of games/player:     \xb3  - playing partner's turns:      \xc3\xc4\xb4\n",
    // 17: ├─┤  Max countries transfered:       │  - max turns missed:             ├─┤\n
    "\xc3\xc4\xb4  Max countries transfered:       \xb3  - max turns missed:             \xc3\xc4\xb4\n",
};

}  // namespace zentu
