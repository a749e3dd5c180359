/* Privileges: none are granted. Everything is used by the owner of the
   database, the user the service connects with; nothing is granted to
   PUBLIC. */
