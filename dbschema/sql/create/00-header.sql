SET SQL DIALECT 3;

SET NAMES NONE;

/* Creation script of a database at schema version 99. The files of this
   folder, joined in the order of their names, are the one script; each file
   leaves the terminator at ";". */
