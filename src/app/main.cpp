// Kolvo TARNIK: the station logbook.
int main() { return 0; }
