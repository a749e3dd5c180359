/* Ids of user data start above 1000. */
ALTER SEQUENCE GEN_MAIN_ID RESTART WITH 1000;

COMMIT;
