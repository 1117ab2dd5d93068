// Creates those of the module's nine tables that are missing, each with its version row, through
// the database object installer. Runs when the frame opens; reports nothing of its own (the
// installer shows each failure) and goes on with the next table whatever one of them meets.
#pragma once

void pub_f_create_table_quov();
