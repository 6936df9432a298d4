# Where `cmake --install` puts the game, the Debian way: a game's program in games/ under the
# prefix, its data in share/games/lootline. The program finds its assets from where it runs
# (LOOTLINE_INSTALLED_ASSETS, relative to the program's folder), so an installed copy needs no
# --assets wherever the prefix is.
set(LOOTLINE_INSTALL_BINDIR "games")
set(LOOTLINE_INSTALL_ASSETSDIR "share/games/lootline")
file(RELATIVE_PATH LOOTLINE_INSTALLED_ASSETS "/prefix/${LOOTLINE_INSTALL_BINDIR}" "/prefix/${LOOTLINE_INSTALL_ASSETSDIR}")
