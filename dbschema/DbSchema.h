// dbschema: the server's access to its Firebird databases. Start here.
//
// - TFBCustomDatabaseProcessor (DatabaseProcessor.h): the abstract access
//   the server uses; TFBFIBDatabaseProcessor and its builder
//   (FIBDatabaseProcessor.h) implement it on Firebird 3.
// - Tdm_db_prototype (DataModule.h): the components each processor owns and
//   the code steps 19 and 39 of the schema updates.
// - TIBEScript (ScriptRunner.h): our SQL script runner.
// - Creation and the update walk (SchemaUpdate.h); the scripts the program
//   carries (SchemaResources.h) and the update steps composed from the
//   creation script (SchemaHistory.h).
//
// Not for the clients: nothing here speaks the bridge protocol, and the
// client programs never open a database.
#pragma once

#include "dbschema/DataModule.h"
#include "dbschema/DatabaseProcessor.h"
#include "dbschema/DbValue.h"
#include "dbschema/EngineError.h"
#include "dbschema/ErrorMapping.h"
#include "dbschema/FIBDatabaseProcessor.h"
#include "dbschema/SchemaHistory.h"
#include "dbschema/SchemaResources.h"
#include "dbschema/SchemaUpdate.h"
#include "dbschema/ScriptRunner.h"
