/* Generators: GEN_MAIN_ID gives the ids of every table, GEN_TASK_NUMBER the
   numbers of tasks. */

CREATE SEQUENCE GEN_MAIN_ID;
CREATE SEQUENCE GEN_TASK_NUMBER;
