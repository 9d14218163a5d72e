@echo off
rem Removing a tree removes the links in it, never what they lead to.
dir /b tree\link
rd /s /q tree
if exist tree echo tree remains
if exist outside\keep.txt echo outside kept
rd /s /q top
if exist top echo link remains
if exist outside\keep.txt echo outside still kept
