<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>zel::dbkeeper::TFrmMain</name>
    <message>
        <source>Database Manager</source>
        <translation>Datenbankverwaltung</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
</context>
</TS>
