<?xml version="1.0" encoding="utf-8"?>
<!-- An HTML task report over the "taskreport" document: one block per task
     with its general data and whichever sections the report holds. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes"
              doctype-public="-//W3C//DTD HTML 4.01//EN"/>

  <xsl:template match="/taskreport">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=utf-8"/>
        <title>Task report</title>
        <style type="text/css">
          body { font-family: Arial, sans-serif; font-size: 10pt; }
          h1 { font-size: 14pt; border-bottom: 1px solid #888; }
          h2 { font-size: 11pt; text-decoration: underline; margin-bottom: 2pt; }
          table.general td { padding: 1pt 8pt 1pt 0; vertical-align: top; }
          td.label { font-weight: bold; }
          .header, .footer { color: #444; white-space: pre-wrap; }
          .sub { margin-left: 2em; }
        </style>
      </head>
      <body>
        <div class="header"><xsl:value-of select="reportoptions/header"/></div>
        <xsl:apply-templates select="tasks/task"/>
        <div class="footer"><xsl:value-of select="reportoptions/footer"/></div>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="task">
    <div class="task">
      <xsl:apply-templates select="general"/>
      <xsl:apply-templates select="assignment | attachments | note | comments | history"/>
      <xsl:apply-templates select="customfields[customfield]"/>
    </div>
  </xsl:template>

  <xsl:template match="general">
    <h1>
      <xsl:choose>
        <xsl:when test="kind = 1">Task group</xsl:when>
        <xsl:otherwise>
          <a href="{task_url}">Task #<xsl:value-of select="number"/></a>
        </xsl:otherwise>
      </xsl:choose>
    </h1>
    <table class="general">
      <tr><td class="label">Name:</td><td colspan="3"><xsl:value-of select="name"/></td></tr>
      <tr>
        <td class="label">Priority:</td><td><xsl:value-of select="priority_str"/></td>
        <td class="label">Task group:</td><td><xsl:value-of select="task_group"/></td>
      </tr>
      <tr>
        <td class="label">Status:</td><td><xsl:value-of select="status_str"/></td>
        <td class="label">Complete:</td><td><xsl:value-of select="complete"/> %</td>
      </tr>
      <tr>
        <td class="label">Estimated time:</td><td><xsl:value-of select="estimated_time_str"/></td>
        <td class="label">Actual time:</td><td><xsl:value-of select="actual_time_str"/></td>
      </tr>
      <xsl:if test="start_str">
        <tr>
          <td class="label">Start:</td><td><xsl:value-of select="start_str"/></td>
          <td class="label">Finish:</td><td><xsl:value-of select="finish_str"/></td>
        </tr>
      </xsl:if>
      <xsl:if test="duedate_str">
        <tr><td class="label">Due date:</td><td colspan="3"><xsl:value-of select="duedate_str"/></td></tr>
      </xsl:if>
    </table>
  </xsl:template>

  <xsl:template match="assignment">
    <h2>Assignments</h2>
    <div>Resources: <xsl:value-of select="resources_str"/></div>
  </xsl:template>

  <xsl:template match="attachments">
    <h2>Attachments</h2>
    <ul>
      <xsl:for-each select="attachment">
        <li>
          <xsl:choose>
            <xsl:when test="kind = 1">(Link) </xsl:when>
            <xsl:when test="kind = 2">(File) </xsl:when>
          </xsl:choose>
          <xsl:value-of select="name"/>
          <xsl:if test="string(description)">
            <div class="sub"><xsl:value-of select="description"/></div>
          </xsl:if>
        </li>
      </xsl:for-each>
    </ul>
  </xsl:template>

  <xsl:template match="note">
    <h2>Notes</h2>
    <div style="white-space: pre-wrap"><xsl:value-of select="plaintext"/></div>
  </xsl:template>

  <xsl:template match="comments">
    <h2>Comments</h2>
    <xsl:for-each select="comment">
      <div><b><xsl:value-of select="resource_name"/> ( <xsl:value-of select="date_created_str"/> )</b></div>
      <div class="sub" style="white-space: pre-wrap"><xsl:value-of select="comment_text"/></div>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="history">
    <h2>History</h2>
    <xsl:for-each select="log_item">
      <div><b><xsl:value-of select="resource_name"/> ( <xsl:value-of select="date_modified_str"/> )</b></div>
      <xsl:for-each select="log_subitems/log_subitem">
        <div class="sub">
          <xsl:value-of select="description"/>
          <xsl:if test="string(comment_text)">
            <div class="sub" style="white-space: pre-wrap"><xsl:value-of select="comment_text"/></div>
          </xsl:if>
        </div>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="customfields">
    <h2>Custom fields</h2>
    <table class="general">
      <xsl:for-each select="customfield">
        <tr>
          <td class="label"><xsl:value-of select="title"/>:</td>
          <td><xsl:value-of select="value_str"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
