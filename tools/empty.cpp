// empty.cpp - the one source of a subsystem library that has nothing built yet.
